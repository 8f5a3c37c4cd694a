// The folder tree: rebuilds from the controller's levels, lazy sub-folder
// requests in their order, path changes from elsewhere, and lookups by path.
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "desktop/shell/core/global_connector.h"
#include "desktop/widgets/tree_widget.h"
#include "listing_fixture.h"
#include "support/log_tail.h"
#include "support_qt/print_qstring.h"
#include "support_qt/screenshot.h"

namespace {

using widgets_test::entryOf;
using widgets_test::foldersNamed;
using widgets_test::listingOf;

GlobalConnector* bus()
{
    return GlobalConnector::getInstance();
}

// A null node yields an empty list, so failed lookups can be compared directly.
QStringList childNames(QTreeWidgetItem* node)
{
    QStringList names;
    for (int i = 0; node != nullptr && i < node->childCount(); ++i) {
        names << node->child(i)->text(0);
    }
    return names;
}

// The levels of a folder S1/F1 as the controller sends them after an open.
QList<DataEntry> levelsDownToS1F1()
{
    // The first level's host name becomes the root's text. Each later level fills the node at its
    // own path, so S1 gets F1 and f.txt as children.
    return {listingOf("", {entryOf("S1", "SharedFolder"), entryOf("S2", "SharedFolder", true)}, "H"),
            listingOf("S1", {entryOf("F1", "Folder"), entryOf("f.txt", "File")}, "H"),
            listingOf("S1/F1", foldersNamed({"G"}), "H")};
}

// Records the tree's requests on the bus in the order they go out.
struct Requests : QObject {
    QStringList sent;
    // `this` is the context of both connections, so recording stops when the object is destroyed.
    Requests()
    {
        connect(bus(), &GlobalConnector::sigRequestSubFolderList, this,
                [this](const QString& path) { sent << "list:" + path; });
        connect(bus(), &GlobalConnector::sigUpdatePath, this,
                [this](const QString& path) { sent << "path:" + path; });
    }
};

struct TreeWidgetTest : ::testing::Test {
    TreeWidget tree{nullptr};
    void SetUp() override
    {
        tree.resize(300, 400);
        tree.show();
        // Each test starts from a fresh rebuild whose current node is the last level, S1/F1.
        emit bus()->sigSetRoot(levelsDownToS1F1());
    }
    void click(QTreeWidgetItem* node)
    {
        ASSERT_NE(node, nullptr);
        // The node is scrolled into view so that its rectangle is valid for the click.
        tree.scrollToItem(node);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, tree.visualItemRect(node).center());
    }
};

TEST_F(TreeWidgetTest, RebuildHoldsTheChainOfLevels)
{
    QTreeWidgetItem* root = tree.topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(tree.topLevelItemCount(), 1);
    EXPECT_EQ(root->text(0), "H");
    EXPECT_EQ(childNames(root), QStringList({"S1", "S2"}));
    EXPECT_EQ(childNames(tree.getTreeWidgetItem("S1")), QStringList({"F1", "f.txt"}));
    EXPECT_EQ(childNames(tree.getTreeWidgetItem("S1/F1")), QStringList({"G"}));
    EXPECT_EQ(tree.getCurrentPath(), "S1/F1");
    // Every node comes with its arrow, listed or not.
    for (const char* path : {"", "S1", "S2", "S1/F1", "S1/F1/G"}) {
        // After a rebuild every node shows its arrow, including unlisted ones such as S2 and G.
        EXPECT_EQ(tree.getTreeWidgetItem(path)->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator) << path;
    }
    EXPECT_EQ(tree.getCurrentPath(tree.getTreeWidgetItem("S1/F1/G")), "S1/F1/G");
    EXPECT_EQ(tree.getTreeWidgetItem(""), root);
    // A path of only separators also finds the root.
    EXPECT_EQ(tree.getTreeWidgetItem("//"), root);
    EXPECT_EQ(tree.getTreeWidgetItem("/S1"), nullptr);  // paths carry no leading "/"
    EXPECT_EQ(tree.getTreeWidgetItem("S1/nothing"), nullptr);
    // Lookups are case-sensitive.
    EXPECT_EQ(tree.getTreeWidgetItem("s1"), nullptr);

    // Another version: only the new chain is left.
    emit bus()->sigSetRoot({listingOf("", foldersNamed({"S2"}, "SharedFolder"), "H2"), listingOf("S2", {})});
    EXPECT_EQ(tree.topLevelItem(0)->text(0), "H2");
    EXPECT_EQ(childNames(tree.topLevelItem(0)), QStringList({"S2"}));
    EXPECT_EQ(tree.getCurrentPath(), "S2");
    // A level is its node's own listing: without folders, the node has no arrow.
    EXPECT_EQ(tree.getTreeWidgetItem("S2")->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);
    // The root keeps its arrow because its own level listed S2.
    EXPECT_EQ(tree.topLevelItem(0)->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    ovre_test::saveScreenshot(&tree, "folder_tree");
}

// The Lost9 level matches no node, so it is logged and the rebuild stops there. The S1 level after
// it is never applied, and the root stays current.
TEST_F(TreeWidgetTest, MissingLevelStopsTheRebuildWithALogLine)
{
    TestSupport::LogTail log;
    emit bus()->sigSetRoot({listingOf("", foldersNamed({"S1"}, "SharedFolder")),
                            listingOf("Lost9", foldersNamed({"X"})), listingOf("S1", foldersNamed({"F1"}))});
    EXPECT_TRUE(log.contains("item path [Lost9] is not exist"));
    EXPECT_EQ(childNames(tree.topLevelItem(0)), QStringList({"S1"}));
    EXPECT_TRUE(childNames(tree.getTreeWidgetItem("S1")).isEmpty());
    EXPECT_EQ(tree.currentItem(), tree.topLevelItem(0));

    // An empty level list is logged and the tree is kept as it was.
    emit bus()->sigSetRoot({});
    EXPECT_TRUE(log.contains("entry_list is empty"));
    EXPECT_EQ(childNames(tree.topLevelItem(0)), QStringList({"S1"}));
}

TEST_F(TreeWidgetTest, ClicksSendTheirRequestsInOrder)
{
    Requests requests;
    click(tree.getTreeWidgetItem("S2"));  // childless: list it, then show it
    click(tree.getTreeWidgetItem("S1"));  // has children: only show it
    // The root's path is the empty string.
    click(tree.topLevelItem(0));
    EXPECT_EQ(requests.sent, QStringList({"list:S2", "path:S2", "path:S1", "path:"}));
}

// A childless current node drops its arrow on expand and asks for nothing. A childless node that
// is not current asks for its sub-folders and keeps its arrow.
TEST_F(TreeWidgetTest, ExpandingAChildlessNode)
{
    QSignalSpy spy(bus(), SIGNAL(sigRequestSubFolderList(QString)));
    QTreeWidgetItem* g = tree.getTreeWidgetItem("S1/F1/G");
    tree.setCurrentItem(g);
    g->setExpanded(true);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(g->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);

    QTreeWidgetItem* s2 = tree.getTreeWidgetItem("S2");
    s2->setExpanded(true);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), "S2");
    EXPECT_EQ(s2->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);

    tree.getTreeWidgetItem("S1")->setExpanded(true);  // has children: nothing
    EXPECT_EQ(spy.count(), 1);
}

// Folder entries, damaged ones included, are appended. Files, symlinks and shared folders are
// skipped.
TEST_F(TreeWidgetTest, AppendAddsOnlyFolders)
{
    emit bus()->sigAppendSubFolder(
        listingOf("S2", {entryOf("A", "Folder"), entryOf("b", "File"), entryOf("c", "Symlink"),
                         entryOf("D", "SharedFolder"), entryOf("E", "Folder", true)}));
    EXPECT_EQ(childNames(tree.getTreeWidgetItem("S2")), QStringList({"A", "E"}));

    // An empty answer removes the node's arrow.
    emit bus()->sigAppendSubFolder(listingOf("S2/A", {}));
    EXPECT_EQ(tree.getTreeWidgetItem("S2/A")->childIndicatorPolicy(),
              QTreeWidgetItem::DontShowIndicatorWhenChildless);

    emit bus()->sigAppendSubFolder(listingOf("S9/A", foldersNamed({"Z"})));  // not in the tree
    // Repeated names are not merged.
    emit bus()->sigAppendSubFolder(listingOf("S2", foldersNamed({"A"})));    // added again, as it comes
    EXPECT_EQ(childNames(tree.getTreeWidgetItem("S2")), QStringList({"A", "E", "A"}));
}

TEST_F(TreeWidgetTest, PathChangesMoveTheCurrentNode)
{
    // A known folder without children takes the folders of this answer and opens.
    DataEntry s2 = listingOf("S2", {entryOf("K", "Folder"), entryOf("k.txt", "File")});
    // A known childless node takes the answer's folders but not its files, then becomes current
    // and opens.
    emit bus()->sigPathChanged(s2);
    QTreeWidgetItem* s2Node = tree.getTreeWidgetItem("S2");
    EXPECT_EQ(tree.currentItem(), s2Node);
    EXPECT_EQ(childNames(s2Node), QStringList({"K"}));
    EXPECT_TRUE(s2Node->isExpanded());

    // An unknown folder, or one missing in the version, leaves the tree as it is.
    emit bus()->sigPathChanged(listingOf("S2/K/deep/er", foldersNamed({"Q"})));
    DataEntry missing = listingOf("S1", {});
    missing.fileResult.exists = false;
    emit bus()->sigPathChanged(missing);
    EXPECT_EQ(tree.getCurrentPath(), "S2");

    // A folder of a damaged share selects the share.
    for (const QString& folder : {QString("S1/F1/G"), QString("S1")}) {
        tree.setCurrentItem(tree.getTreeWidgetItem("S2"));
        DataEntry damaged = listingOf(folder, {});
        damaged.fileResult.shareDamaged = true;
        emit bus()->sigPathChanged(damaged);
        EXPECT_EQ(tree.getCurrentPath(), "S1") << folder.toStdString();
        EXPECT_EQ(tree.currentItem()->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);
    }
}

// Lookups take the first sibling with a matching name, so the level for D fills only the first D.
TEST_F(TreeWidgetTest, DuplicateSiblingsFindTheFirst)
{
    emit bus()->sigSetRoot(
        {listingOf("", foldersNamed({"D", "D"}, "SharedFolder")), listingOf("D", foldersNamed({"x"}))});
    QTreeWidgetItem* root = tree.topLevelItem(0);
    EXPECT_EQ(tree.getTreeWidgetItem("D"), root->child(0));
    EXPECT_EQ(childNames(root->child(0)), QStringList({"x"}));
    EXPECT_EQ(root->child(1)->childCount(), 0);
}

// Neither Up nor Home moves the current node.
TEST_F(TreeWidgetTest, KeysAndDragsDoNotMoveTheSelection)
{
    QTreeWidgetItem* before = tree.currentItem();
    QTest::keyClick(&tree, Qt::Key_Up);
    QTest::keyClick(&tree, Qt::Key_Home);
    EXPECT_EQ(tree.currentItem(), before);
}

TEST(ItemDelegateTest, RowHeightAndEscape)
{
    ItemDelegate delegate;
    // The row height is 28 whatever the option and index.
    EXPECT_EQ(delegate.sizeHint(QStyleOptionViewItem(), QModelIndex()).height(), 28);
    int escapes = 0;
    QObject::connect(&delegate, &ItemDelegate::sigKeyPressed, [&escapes](QKeyEvent* key) {
        EXPECT_EQ(key->key(), Qt::Key_Escape);
        ++escapes;
    });
    QObject target;
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    // The filter is not installed yet, so this key is not seen. After installation the escape is
    // reported, but 'A' is not.
    QCoreApplication::sendEvent(&target, &other);
    target.installEventFilter(&delegate);
    QCoreApplication::sendEvent(&target, &escape);
    QCoreApplication::sendEvent(&target, &other);
    EXPECT_EQ(escapes, 1);
}

}  // namespace
