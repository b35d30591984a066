/*
 * Checks how COM classes are registered, looked up and created, and how creation depends on the
 * calling thread being initialised. The fixture initialises COM and registers one class whose
 * factory counts its runs in created, so a test can tell a real creation from a refused one.
 * TearDown undoes both steps, so a test that uninitialises its thread has to initialise it again
 * before it ends.
 */
#include "platform/automation/com.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "support/gtest_printers.h"

namespace automation {
namespace {

class Nothing : public Dispatch {
  public:
    Variant Invoke(std::string_view, InvokeKind, std::span<Argument>) override { return {}; }
};

constexpr const char* kProgId = "Test.Creatable";
constexpr const char* kClsid = "{6E1C8D2A-0B57-4F3A-9C41-2D7E8F90A1B3}";

class ComTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(CoInitialize(), S_OK);
        // The factory captures the fixture, so it has to be unregistered before the fixture is
        // destroyed, as TearDown does.
        RegisterClass(kProgId, kClsid, [this] {
            ++created;
            return std::make_shared<Nothing>();
        });
    }
    void TearDown() override {
        UnregisterClass(kProgId);
        CoUninitialize();
    }

    int created = 0;
};

// The failure a creation throws, or a default one when it succeeds.
EOleException CreationFailure(std::string_view progId) {
    try {
        CreateOleObject(progId);
    } catch (const EOleException& e) {
        return e;
    }
    // S_OK matches none of the failure codes the tests expect, so an unexpected success shows up
    // as a mismatch.
    return EOleException(S_OK, "");
}

TEST_F(ComTest, CreatesARegisteredClassByItsIdentifierInAnyCase) {
    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID("test.CREATABLE", clsid), S_OK);
    EXPECT_EQ(clsid, kClsid);
    DispatchPtr object;
    EXPECT_EQ(CoCreateInstance(clsid, object), S_OK);
    EXPECT_NE(object, nullptr);
    EXPECT_NE(CreateOleObject(kProgId), nullptr);
    // One object came from CoCreateInstance and one from CreateOleObject. The identifier lookup
    // alone creates nothing.
    EXPECT_EQ(created, 2);
}

TEST_F(ComTest, InitialisationCountsPerThread) {
    // S_FALSE means the thread was already initialised. The call still counts, so one
    // CoUninitialize leaves the thread usable.
    EXPECT_EQ(CoInitialize(), S_FALSE);
    CoUninitialize();
    EXPECT_NE(CreateOleObject(kProgId), nullptr);
}

TEST_F(ComTest, UnknownIdentifierFailsNamingIt) {
    const EOleException failure = CreationFailure("No.Such.Application");
    EXPECT_EQ(failure.Code(), CO_E_CLASSSTRING);
    EXPECT_NE(std::string(failure.what()).find("«No.Such.Application»"), std::string::npos)
        << failure.what();
}

TEST_F(ComTest, UnregisteredClassCanNoLongerBeCreated) {
    UnregisterClass(kProgId);
    EXPECT_EQ(CreationFailure(kProgId).Code(), CO_E_CLASSSTRING);
    EXPECT_EQ(created, 0);
}

TEST_F(ComTest, CreationOnAThreadWithoutInitialisationFails) {
    EOleException failure(S_OK, "");
    // The new thread never calls CoInitialize. Joining it first makes failure ready to read here.
    std::thread([&] { failure = CreationFailure(kProgId); }).join();
    EXPECT_EQ(failure.Code(), CO_E_NOTINITIALIZED);
    EXPECT_NE(std::string(failure.what()).find("CoInitialize"), std::string::npos);
    EXPECT_EQ(created, 0);

    // After this thread's last uninitialisation creation fails here too.
    CoUninitialize();
    EXPECT_EQ(CreationFailure(kProgId).Code(), CO_E_NOTINITIALIZED);
    // Gives the CoUninitialize in TearDown its matching call.
    EXPECT_EQ(CoInitialize(), S_OK);
}

}  // namespace
}  // namespace automation
