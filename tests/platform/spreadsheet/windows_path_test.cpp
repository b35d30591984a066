/*
 * Checks how Windows file names are mapped to local paths. The fixture points HOME at a fixed
 * folder before each test and sets the saved value again afterwards, because the environment is
 * shared by the whole process and the expected paths are built on it. Names on drive C land under
 * HOME, names without a drive stay as given, and other drives raise EOleException.
 */
#include "platform/spreadsheet/windows_path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/automation/hresult.h"

namespace spreadsheet {
namespace {

class WindowsPathTest : public testing::Test {
  protected:
    void SetUp() override {
        const char* home = std::getenv("HOME");
        if (home != nullptr) saved = home;
        setenv("HOME", "/home/user", 1);
    }
    void TearDown() override { setenv("HOME", saved.c_str(), 1); }

    std::string saved;
};

struct PathCase {
    std::string given;
    std::string mapped;
};

// The drive letter may be in either case, both kinds of slash work, and a missing slash after the
// colon changes nothing.
TEST_F(WindowsPathTest, DriveCIsTheHomeFolderAndOtherNamesPassThrough) {
    const PathCase cases[] = {
        {"c:\\MyExcelFile.xls", "/home/user/MyExcelFile.xls"},
        {"C:\\MyExcelFile.xls", "/home/user/MyExcelFile.xls"},
        {"C:/MyExcelFile.xls", "/home/user/MyExcelFile.xls"},
        {"c:\\Книги\\Маршрут.xlsx", "/home/user/Книги/Маршрут.xlsx"},
        {"C:MyExcelFile.xls", "/home/user/MyExcelFile.xls"},
        {"/tmp/work/book.xlsx", "/tmp/work/book.xlsx"},
        {"book.xlsx", "book.xlsx"},
    };
    for (const auto& c : cases) EXPECT_EQ(MapWindowsPath(c.given).string(), c.mapped) << c.given;
}

TEST_F(WindowsPathTest, OtherDrivesAreUnreachable) {
    for (const std::string given : {"D:\\MyExcelFile.xls", "z:\\a.xls", "A:x"}) {
        try {
            MapWindowsPath(given);
            // Reached only when no exception came, so a drive that gets mapped fails the test.
            ADD_FAILURE() << given << " was mapped";
        } catch (const automation::EOleException& failure) {
            EXPECT_NE(std::string(failure.what()).find("«" + given + "» недоступен"),
                      std::string::npos)
                << failure.what();
        }
    }
}

TEST_F(WindowsPathTest, WithoutHomeDriveCIsUnreachable) {
    // Undoes what SetUp set for this test alone; TearDown sets HOME again.
    unsetenv("HOME");
    EXPECT_THROW(MapWindowsPath("c:\\MyExcelFile.xls"), automation::EOleException);
}

}  // namespace
}  // namespace spreadsheet
