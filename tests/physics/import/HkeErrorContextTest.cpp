// The error context's outline, alone and as an import fills it.
#include "HkeImportRun.h"
#include "SceneBlocks.h"

#include "physics/import/HkeAction.h"

// Pop returns true for a level that reported or had a reporting child, and false otherwise. SPRING
// reported twice and MOTOR ACTION reported nothing, so WORLD is true only through SPRING. A level
// that never reported leaves no line, which is why the outline has four entries.
TEST(HkeErrorContext, MessagesReadAsAnIndentedOutline)
{
    HkeErrorContext c;
    c.Push("WORLD", "w");
    c.Push("SPRING", "s");
    c.Report("first");
    c.Report("second");
    EXPECT_TRUE(c.Pop());
    c.Push("MOTOR ACTION", "m");
    EXPECT_FALSE(c.Pop());
    // The parent was marked when its child reported.
    EXPECT_TRUE(c.Pop());
    EXPECT_EQ(c.GetDepth(), -1);
    // Each level indents three spaces more than its parent: WORLD has none, SPRING has three, and
    // SPRING's messages sit one level deeper at six.
    const std::vector<std::string> expected = {"WORLD : w", "   SPRING : s", "      first", "      second"};
    EXPECT_EQ(c.GetMessages(), expected);
}

// The limit counts the kind plus the name, not the separator. 9 + 181 = 190 keeps the name, while
// 9 + 182 = 191 drops it, leaving the kind alone.
TEST(HkeErrorContext, LongKindAndNameKeepTheKindAlone)
{
    HkeErrorContext c;
    c.Push("RIGIDBODY", std::string(190 - 9, 'x').c_str()); // 190 in all: kept
    c.Push("RIGIDBODY", std::string(191 - 9, 'x').c_str()); // 191: the kind alone
    // A null name gives the bare kind with no separator.
    c.Push("PRIMITIVE", nullptr);
    c.Report("m");
    ASSERT_EQ(c.GetMessages().size(), 4u);
    EXPECT_EQ(c.GetMessages()[0], "RIGIDBODY : " + std::string(181, 'x'));
    EXPECT_EQ(c.GetMessages()[1], "   RIGIDBODY");
    EXPECT_EQ(c.GetMessages()[2], "      PRIMITIVE");
    // The three levels indent by 0, 3 and 6, and the message goes one step past the last, at 9.
    EXPECT_EQ(c.GetMessages()[3], "         m");
}

TEST(HkeErrorContext, DeepNestingPastTheStackKeepsCounting)
{
    HkeErrorContext c;
    for (int i = 0; i < 20; ++i)
        c.Push("LEVEL", nullptr);
    c.Report("deep");
    for (int i = 0; i < 20; ++i)
        c.Pop();
    EXPECT_EQ(c.GetDepth(), -1);
    // Twenty levels are open when the message is reported, yet it is indented 36 spaces, as at
    // twelve levels. The indent stops growing while the depth goes on counting, back down to -1.
    EXPECT_EQ(c.GetMessages().back(), std::string(3 * 12, ' ').append("deep"));
}

// An unknown body in a spring inside the first world: the world's line, the
// spring's line, the spring's message and the recovery count.
TEST(HkeErrorContext, ImportOutlineOfAnUnknownSpringBody)
{
    // Each encoding must give the same outline.
    for (bool binary : {false, true}) {
        SceneWriter w(binary, 1370);
        WriteWorldBegin(w, "w");
        WriteSubspaceBegin(w, SceneSubspace());
        SceneSpring spring;
        spring.name = "coil";
        spring.bodyA = "nobody";
        spring.bodyB = "nobody";
        WriteSpring(w, spring);
        WriteSubspaceEnd(w);
        WriteWorldEnd(w);
        HkeImportRun run(w.Bytes());
        SCOPED_TRACE(EncodingName(binary));
        ASSERT_EQ(run.Messages().size(), 4u);
        // rfind from position 0 only matches at the start, so this is a prefix check. The world's
        // line carries a name beginning World_ rather than the w that was written, and only that
        // prefix is fixed.
        EXPECT_EQ(run.Messages()[0].rfind("WORLD : World_", 0), 0u) << run.Messages()[0];
        EXPECT_EQ(run.Messages()[1], "   SPRING : coil");
        EXPECT_EQ(run.Messages()[2], "      Unknown Rigidbody in Spring: coil");
        // The fourth line is the recovery count, at the spring message's depth. Its number differs
        // between encodings, so only the indent and the phrase are checked.
        EXPECT_EQ(run.Messages()[3].rfind("      ", 0), 0u);
        EXPECT_NE(run.Messages()[3].find("lines/bytes jumped"), std::string::npos);
        // The import still succeeds and keeps the spring as an action with no kit action behind
        // it.
        EXPECT_TRUE(run.result);
        EXPECT_EQ(run.context.GetDepth(), -1);
        ASSERT_EQ(run.world->GetActionCount(), 1);
        EXPECT_EQ(run.world->GetAction(0)->GetKitAction(), nullptr);
    }
}
