// The process-wide state that a test may change and must put back: the environment, the text
// code page of the main thread (SetTextCodePageForTesting) and, natively, the stand-in's
// system-call table, which a test replaces entries of and the fault injector swaps. The check
// runs before the result of each test is printed, so that a leak fails the test that left it.
#include "support/process_state_check.h"

#include "base/text_context.h"
#include "support/kept_process_state.h"
#include "support/test_platform.h"
#include "support/text_context_for_tests.h"

#include <gtest/gtest.h>

#include <string>

namespace {

UINT TextCodePage() {
    const TextContext* context = CurrentTextContext();
    return context != nullptr ? context->CodePage : UINT{CP_ACP};
}

class ProcessStateCheck : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        environment_ = CurrentEnvironment();
        codePage_ = TextCodePage();
    }

    void OnTestEnd(const testing::TestInfo&) override {
        for (const std::string& change : PutEnvironmentBack(environment_))
            ADD_FAILURE() << "the test left the environment variable " << change;
        if (TextCodePage() != codePage_) {
            ADD_FAILURE() << "the test left the text code page " << TextCodePage() << " set";
            SetTextCodePageForTesting(codePage_);
        }
        if (!SystemCallsAreReal()) {
            ADD_FAILURE() << "the test left an entry of the system-call table replaced (or the "
                             "fault injector armed)";
            PutRealSystemCallsBack();
        }
    }

    SavedEnvironment environment_;
    UINT codePage_ = CP_ACP;
};

} // namespace

void CheckProcessStateAroundEachTest() {
    testing::UnitTest::GetInstance()->listeners().Append(new ProcessStateCheck);
}
