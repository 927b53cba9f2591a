// The list's rules without files: its two stored forms, its writer, its ids and timeline edits.
#include "model/ProjectStoreJson.h"
#include "core/ProjectRecords.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <vector>

using namespace vidora::test;

TEST(ProjectStoreJsonTest, ReadsBothFormsAndRefusesEverythingElse) {
    struct Case {
        const char* text;
        bool ok;
        std::vector<int> ids;
    };
    // Empty or blank text counts as an empty list, not as damage. In the object form a QJsonObject
    // would sort the keys to "10", "2", "alpha", "zeta" and give 1, 2, 7, 4, while the file's
    // order is 4, 1, 7, 2. The next case puts an escape, a comma and braces inside strings, where
    // a scan for member ends must not take them for structure.
    const Case cases[] = {
        {"", true, {}},
        {"  \n", true, {}},
        {R"([{"id":2},{"id":5},{"id":3}])", true, {2, 5, 3}},
        // The older object form keeps the order of its members, not the sorted one.
        {R"({"zeta":{"id":4},"10":{"id":1},"alpha":{"id":7},"2":{"id":2}})", true, {4, 1, 7, 2}},
        {R"( {"b\u0041":{"id":9},"a,}":{"id":8},"n":{"id":3,"t":{"x":[1,{"y":"}"}]}}})", true, {9, 8, 3}},
        {R"([{"id":1},)", false, {}},
        {"{\"a\":{\"id\":1}", false, {}},
        {"42", false, {}},
        {"\"projects\"", false, {}},
        {"\xFF\xFE garbage", false, {}},
    };
    for (const Case& c : cases) {
        const ProjectStoreJson::Parsed parsed = ProjectStoreJson::parse(QByteArray(c.text));
        EXPECT_EQ(parsed.ok, c.ok) << c.text;
        // The error text is set exactly when parsing fails, so a caller can rely on either one.
        EXPECT_EQ(parsed.error.isEmpty(), c.ok) << c.text;
        std::vector<int> ids;
        for (const QJsonValue& v : parsed.list)
            ids.push_back(v.toObject().value("id").toInt());
        EXPECT_EQ(ids, c.ids) << c.text;
    }
}

TEST(ProjectStoreJsonTest, DamagedFilesNeverLoseOrInventMembers) {
    // Every cut and a fixed series of byte changes of an object-form file: whatever decodes gives
    // exactly the members the decoder saw, in a list of project records.
    const QByteArray sample = R"({"b":{"id":2,"t":"x\"}{,"},"a\u0062":{"id":1,"timeline":[1,[2,{"q":"]"}]]},)"
                              R"( "c" : {"id":3} ,"d":{"id":4,"title":"æ"}})";
    std::vector<QByteArray> texts;
    for (qsizetype n = 0; n <= sample.size(); ++n)
        texts.push_back(sample.left(n));
    // A fixed seed makes the same 3000 texts on each run, so a failing one can be reproduced.
    quint32 seed = 12345;
    const char alphabet[] = "{}[]\",:\\ 0aé";
    for (int i = 0; i < 3000; ++i) {
        QByteArray text = sample;
        for (int k = 0; k < 1 + i % 3; ++k) {
            seed = seed * 1664525u + 1013904223u;
            // The character is picked with the upper bits, as the low bits of such a generator
            // repeat after few steps. The -1 leaves out the closing zero of the array.
            text[qsizetype(seed % quint32(text.size()))] = alphabet[(seed >> 16) % (sizeof alphabet - 1)];
        }
        texts.push_back(text);
    }
    for (const QByteArray& text : texts) {
        const ProjectStoreJson::Parsed parsed = ProjectStoreJson::parse(text);
        // A refused text is a valid outcome here; only accepted object-form texts are compared
        // with Qt's decoder.
        if (!parsed.ok || !text.trimmed().startsWith('{')) continue;
        // A QJsonObject holds one member per key, so keys that a change made equal must count once
        // here too.
        EXPECT_EQ(parsed.list.size(), QJsonDocument::fromJson(text).object().size()) << text.constData();
    }
}

TEST(ProjectStoreJsonTest, WritesWhatQtsWriterWrites) {
    // The sample gathers what writers tend to differ on: control characters, a character beyond 16
    // bits, a number just past the int range, fractions, 1e300 and empty containers.
    const QByteArray sample =
        QStringLiteral(R"([{"id":1,"fps":12,"title":"Søren \"æ\" \\ \n\t\u0001\u001f 🎬",)"
                       R"("bgtrackID":0,"timeline":[1,2,30000,-4,2147483648,1.5,0.1,1e300]},)"
                       R"({"id":2,"x":null,"y":true,"z":false,"n":{"a":[],"b":{}},"title":""}])")
            .toUtf8();
    const QJsonArray list = QJsonDocument::fromJson(sample).array();
    // Without this check a typing error in the sample would leave an empty list, and the
    // comparison below would pass on nothing.
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(ProjectStoreJson::serialize(list), QJsonDocument(list).toJson(QJsonDocument::Compact));
    EXPECT_EQ(ProjectStoreJson::serialize({}), "[]");
}

TEST(ProjectStoreJsonTest, WritesCompactUtf8) {
    const QJsonArray list{record(1, QStringLiteral("Søren og æblet"), ints({1, 2}))};
    const QByteArray text = ProjectStoreJson::serialize(list);
    EXPECT_FALSE(text.contains('\n'));
    EXPECT_TRUE(text.contains(QStringLiteral("Søren og æblet").toUtf8()));
    EXPECT_EQ(ProjectStoreJson::parse(text).list, list);
}

TEST(ProjectStoreJsonTest, IdsAndTimelineEdits) {
    EXPECT_EQ(ProjectStoreJson::nextProjectId({}), 1);
    // The next id is the highest plus one, not the count plus one: 2, 5, 3 give 6, not 4.
    EXPECT_EQ(
        ProjectStoreJson::nextProjectId(QJsonArray{record(2, "", {}), record(5, "", {}), record(3, "", {})}),
        6);
    EXPECT_EQ(ProjectStoreJson::nextImageId({}), 1);
    EXPECT_EQ(ProjectStoreJson::nextImageId(ints({1, 2})), 3);
    EXPECT_EQ(ProjectStoreJson::nextImageId(ints({3, 7, 5})), 8);
    // The second argument is a position, not an id: position 1 holds 7, so 9 lands between 7 and
    // 8.
    EXPECT_EQ(toVector(ProjectStoreJson::insertAfter(ints({4, 7, 8}), 1, 9)), (std::vector<int>{4, 7, 9, 8}));
    EXPECT_EQ(toVector(ProjectStoreJson::insertAfter(ints({4, 7, 8}), 2, 9)), (std::vector<int>{4, 7, 8, 9}));
    // Both 2s go, not just the first.
    EXPECT_EQ(toVector(ProjectStoreJson::without(ints({1, 2, 3, 2}), 2)), (std::vector<int>{1, 3}));
}
