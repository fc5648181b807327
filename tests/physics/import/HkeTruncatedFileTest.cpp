// Every prefix of every fixture imports to an end, and the kit world it
// filled steps: a damaged file never hangs or overruns the reader.
#include "HkeImportRun.h"
#include "SceneFixtures.h"

#include "physics/import/QuietStdout.h"

class HkeTruncatedFile : public testing::TestWithParam<SceneFile> {};

TEST_P(HkeTruncatedFile, EveryPrefixFinishes)
{
    const std::vector<uint8_t>& bytes = GetParam().bytes;
    QuietStdout quiet;
    // One kit world for all (making one costs far more than an import):
    // each import's world takes its objects out again when it goes.
    KitWorld kit{KitWorldInfo()};
    for (size_t length = 0; length <= bytes.size(); ++length) {
        HkeWorld world(&kit);
        HkeErrorContext context;
        KitInputStream stream(bytes.data(), length);
        HkeTokenizer tokenizer(stream);
        world.Import(tokenizer, context);
        ASSERT_EQ(context.GetDepth(), -1) << "prefix of " << length << " bytes";
        kit.Step(1.0f / 45.0f);
        if (length == bytes.size()) {
            EXPECT_GT(world.GetRigidBodyCount(), 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, HkeTruncatedFile, testing::ValuesIn(AllSceneFiles()),
                         [](const testing::TestParamInfo<SceneFile>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });
