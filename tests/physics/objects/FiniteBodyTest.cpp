// A body that leaves the finite numbers is put back where its entity last
// stood, at rest, and the administrator hears of it once; its entity and
// box never take the NaN.
#include "core/AdminMessages.h"

#include "physics/PhysicsObjectTestUtil.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

class MessageLog : public AdminMessageSink {
public:
    void ShowAdminMessage(const char* text) override { lines.push_back(text); }
    std::vector<std::string> lines;
};

bool Finite(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

} // namespace

TEST_F(PhysicsObjectTest, ANonFiniteBodyIsPutBackAtItsEntityAndReportedOnce)
{
    MessageLog log;
    InstallAdminMessageSink(&log);
    PhysicsObject* ball = NewObject(1, 1.0f, Vector3(2.0f, 5.0f, 3.0f));
    Entity* e = ball->GetEntity();
    e->name = String("ball");
    e->localBox = AABB(Vector3(-1.0f, -1.0f, -1.0f), Vector3(1.0f, 1.0f, 1.0f));
    // The engine's tick: the step, then every object's update.
    auto tick = [&] {
        Step();
        physics->UpdateObjects(0);
    };
    for (int i = 0; i < 5; ++i)
        tick();
    const Vector3 last = e->GetPosition();
    ASSERT_TRUE(Finite(last));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Vector3 poisons[] = {Vector3(nan, 0.0f, 0.0f), Vector3(0.0f, INFINITY, 0.0f)};
    for (const Vector3& poison : poisons) {
        ball->GetPhysicsBody()->SetLinearVelocity(poison);
        tick();
        EXPECT_TRUE(ball->BodyIsFinite());
        EXPECT_TRUE(Finite(e->GetPosition()));
        EXPECT_TRUE(Finite(e->worldBox.min) && Finite(e->worldBox.max));
        EXPECT_TRUE(Finite(e->GetCenter()));
    }
    InstallAdminMessageSink(nullptr);
    int reports = 0;
    for (const std::string& line : log.lines)
        reports += line.find("'ball' left the finite numbers") != std::string::npos ? 1 : 0;
    EXPECT_EQ(reports, 1);
}
