#include "effects/engine/TransitionItem.h"

#include "effects/engine/IEffect.h"

TransitionItem::TransitionItem() = default;
TransitionItem::~TransitionItem() = default;
TransitionItem::TransitionItem(TransitionItem&&) noexcept = default;
TransitionItem& TransitionItem::operator=(TransitionItem&&) noexcept = default;
