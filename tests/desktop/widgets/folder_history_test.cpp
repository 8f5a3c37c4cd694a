// The browse page's folder history on its own: repeated and case-different
// folders, steps at both ends, and a new folder after going back.
#include <gtest/gtest.h>

#include "desktop/widgets/folder_history.h"
#include "support_qt/print_qstring.h"

namespace {

TEST(FolderHistory, RepeatedFolderIsOneNodeButLetterCaseCounts)
{
    FolderHistory history;
    EXPECT_FALSE(history.back());
    EXPECT_FALSE(history.forward());
    EXPECT_TRUE(history.visit("home"));
    EXPECT_FALSE(history.visit("home"));
    EXPECT_EQ(history.size(), 1);
    EXPECT_FALSE(history.canGoBack());
    EXPECT_TRUE(history.visit("Home"));
    EXPECT_EQ(history.size(), 2);
    EXPECT_TRUE(history.canGoBack());
    EXPECT_FALSE(history.canGoForward());
}

TEST(FolderHistory, NewFolderAfterGoingBackDropsTheFoldersAhead)
{
    FolderHistory history;
    for (const char* folder : {"", "a", "a/b", "a/b/c"}) {
        history.visit(folder);
    }
    EXPECT_TRUE(history.back());
    EXPECT_TRUE(history.back());
    EXPECT_EQ(history.current(), "a");
    EXPECT_TRUE(history.canGoForward());
    // The answer to a step names the folder stepped to: nothing changes.
    EXPECT_FALSE(history.visit("a"));
    EXPECT_EQ(history.size(), 4);

    EXPECT_TRUE(history.visit("x"));
    EXPECT_EQ(history.size(), 3);
    EXPECT_FALSE(history.canGoForward());
    EXPECT_TRUE(history.back());
    EXPECT_EQ(history.current(), "a");
    EXPECT_TRUE(history.back());
    EXPECT_FALSE(history.back());
    EXPECT_EQ(history.current(), "");
    EXPECT_TRUE(history.forward());
    EXPECT_TRUE(history.forward());
    EXPECT_FALSE(history.forward());
    EXPECT_EQ(history.current(), "x");

    history.clear();
    EXPECT_TRUE(history.empty());
    EXPECT_EQ(history.current(), QString());
    EXPECT_FALSE(history.canGoBack());
    EXPECT_TRUE(history.visit("x"));
    EXPECT_EQ(history.size(), 1);
}

}  // namespace
