#pragma once

class IEffect;

// The effect factory: a new effect of the class the id table names for `effectId`
// (2 to 85), or null for any other id. The caller owns the result.
IEffect* CreateEffect(unsigned effectId);
