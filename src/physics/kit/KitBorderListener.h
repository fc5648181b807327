#pragma once

class KitBody;

// Told once when a body leaves the world's border box.
class KitBorderListener {
public:
    virtual ~KitBorderListener() = default;
    virtual void BodyLeftBorder(KitBody* body) = 0;
};
