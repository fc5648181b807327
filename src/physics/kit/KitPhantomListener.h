#pragma once

class KitBody;

// Told when a body starts or stops overlapping a phantom body.
class KitPhantomListener {
public:
    virtual ~KitPhantomListener() = default;
    virtual void OverlapStarted(KitBody* phantom, KitBody* other) = 0;
    virtual void OverlapStopped(KitBody* phantom, KitBody* other) = 0;
};
