#pragma once

class IEffect;

// The slide family's part of the id table: ids 7–10, 11–12, 21–24 and 66–73; null for any
// other id. CreateEffect delegates these ids here.
IEffect* CreateSlideEffect(unsigned effectId);
