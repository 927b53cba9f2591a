/*
 * Checks the list model behind the sound choices: which track ids a group yields, which role names
 * the layout can use, and how titles arrive. Rows exist from construction with empty titles, and
 * setTitles fills them later through a function from key to text. Views are told only about rows
 * whose text really changed.
 */
#include "movra/SoundChoiceModel.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <vector>

namespace {

// Reads through index() and data(), the same way a view does, so the order of the rows is checked
// as well.
std::vector<int> trackIds(const SoundChoiceModel& model) {
    std::vector<int> ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids.push_back(model.data(model.index(row), SoundChoiceModel::TrackIdRole).toInt());
    return ids;
}

} // namespace

TEST(SoundChoiceModel, EachMoodListsItsTracksInCatalogueOrder) {
    const struct {
        const char* group;
        std::vector<int> ids;
    } cases[] = {
        {"action", {151, 157, 169}},
        {"comedy", {155, 156, 163}},
        {"atmosphere", {188, 189, 190, 193, 196}},
        {"no_sound", {}},
    };
    for (const auto& c : cases) {
        SoundChoiceModel model(c.group);
        // Watches the model for breaches of Qt's model rules. In Warning mode they are logged and
        // do not fail the test.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
        EXPECT_EQ(trackIds(model), c.ids) << c.group;
    }
}

TEST(SoundChoiceModel, TheLayoutReadsItsRolesByName) {
    SoundChoiceModel model("love");
    const QHash<int, QByteArray> roles = model.roleNames();
    EXPECT_EQ(roles.value(SoundChoiceModel::TrackIdRole), "trackId");
    EXPECT_EQ(roles.value(SoundChoiceModel::ChoiceTitleRole), "choiceTitle");
    EXPECT_FALSE(model.data(model.index(3), SoundChoiceModel::TrackIdRole).isValid()) << "past the last row";
}

TEST(SoundChoiceModel, TitlesComeFromTheirKeysAndOnlyChangedRowsAreAnnounced) {
    SoundChoiceModel model("scary");
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    auto title = [&](int row) {
        return model.data(model.index(row), SoundChoiceModel::ChoiceTitleRole).toString();
    };
    EXPECT_EQ(title(0), "");

    model.setTitles([](const QString& key) { return key.right(1); });
    // The function returns the key's last character, so the titles show that each row asks with
    // its own key.
    EXPECT_EQ((std::vector<QString>{title(0), title(1), title(2)}), (std::vector<QString>{"1", "2", "3"}));
    ASSERT_EQ(changed.size(), 3);
    // Argument 2 of dataChanged is the list of roles; only the title may be named, since the ids
    // stay the same.
    EXPECT_EQ(changed[0][2].value<QList<int>>(), QList<int>{SoundChoiceModel::ChoiceTitleRole});

    changed.clear();
    model.setTitles([](const QString& key) { return key.endsWith('2') ? QString("to") : key.right(1); });
    ASSERT_EQ(changed.size(), 1);
    // Only the key ending in 2 gives a new text, "to" instead of "2". Rows 0 and 2 receive the
    // title they already had and stay silent.
    EXPECT_EQ(changed[0][0].value<QModelIndex>().row(), 1);
    EXPECT_EQ(title(1), "to");
}
