#pragma once

#include "physics/kit/KitBorderListener.h"

class HavokWorld;

// Catches bodies that leave the simulated box: the owner entity hears
// IN_DEATH_ZONE once and the body is taken out after the step.
class DeathZoneBorder : public KitBorderListener {
public:
    explicit DeathZoneBorder(HavokWorld* world) : world(world) {}
    void BodyLeftBorder(KitBody* body) override;

private:
    HavokWorld* world;
};
