// The toolkit's threads (DoppThread, MyThread) need the toolkit initialised.
#include <gtest/gtest.h>
#include <wx/init.h>

namespace {

class toolkit_environment : public ::testing::Environment {
public:
    void SetUp() override { wxInitialize(); }
    void TearDown() override { wxUninitialize(); }
};

::testing::Environment* const toolkit = ::testing::AddGlobalTestEnvironment(new toolkit_environment);

} // namespace
