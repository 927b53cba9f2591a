// Mending the project list from the film folders: the rules without files, then the store
// reading damaged lists beside the folders they name wrongly or not at all.
#include "ModelFixture.h"

#include "model/ProjectRecovery.h"

#include <QDir>
#include <QJsonDocument>
#include <QSignalSpy>

#include <map>
#include <set>

namespace {

// An entry that is not a whole number comes out as 0, so it shows in a comparison instead of
// vanishing.
std::vector<int> ints(const QJsonArray& array) {
    std::vector<int> values;
    for (const QJsonValue& v : array)
        values.push_back(v.toInt());
    return values;
}

std::vector<int> ids(const QJsonArray& list) {
    std::vector<int> values;
    for (const QJsonValue& v : list)
        values.push_back(v.toObject().value("id").toInt());
    return values;
}

} // namespace

// The rules without files.

TEST(ProjectRecoveryRulesTest, NamesCountOnlyAsTheStoreWritesThem) {
    // 0 stands for a name that does not count. The number must be plain digits without a leading
    // zero, from 1 to 1000000, with nothing after it but the suffix.
    struct Case {
        const char* name;
        int number;
    };
    for (const Case c :
         {Case{"project1", 1}, Case{"project1000000", 1000000}, Case{"project1000001", 0},
          Case{"project99999999999", 0}, Case{"project0", 0}, Case{"project07", 0}, Case{"project-3", 0},
          Case{"project", 0}, Case{"project2a", 0}, Case{"projects", 0}, Case{"Project2", 0}}) {
        EXPECT_EQ(ProjectRecovery::numberInName(c.name, "project", ""), c.number) << c.name;
    }
    EXPECT_EQ(ProjectRecovery::numberInName("img12.jpg", "img", ".jpg"), 12);
    // The suffix must end the name, so a file with more text after .jpg is not taken for frame 12.
    EXPECT_EQ(ProjectRecovery::numberInName("img12.jpg.tmp-x", "img", ".jpg"), 0);
}

TEST(ProjectRecoveryRulesTest, NewIdsPassEveryListedIdAndFolderWithoutOverflow) {
    struct Case {
        const char* list;
        std::vector<int> folders;
        int next;
    };
    // The next id is one more than the highest usable number among list and folders: listed 2 with
    // folders 7 and 3 gives 8. Ids that are negative, zero, fractional, text or above the limit
    // are passed over, so 2147483647 and 1e300 beside 3 give 4. In the last case 1000000 leaves no
    // room to count on, and with 1 listed and folder 2 present the lowest free id is 3.
    const Case cases[] = {
        {"[]", {}, 1},
        {R"([{"id":2},{"id":5},{"id":3}])", {}, 6},
        {"[]", {1}, 2},
        {R"([{"id":2}])", {7, 3}, 8},
        {R"([{"id":-4},{"id":0},{"id":1.5},{"id":"x"}])", {}, 1},
        {R"([{"id":2147483647},{"id":1e300},{"id":3}])", {}, 4},
        // Every id up to the limit is never reached by counting; past it the lowest free id.
        {R"([{"id":1000000},{"id":1}])", {2}, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProjectRecovery::nextProjectId(QJsonDocument::fromJson(c.list).array(), c.folders), c.next)
            << c.list;
}

TEST(ProjectRecoveryRulesTest, SalvagesTheCompleteRecordsOfADamagedList) {
    // The text breaks off inside the third record. The brace within a string in the first record
    // must not be taken for the end of an object.
    const QByteArray list =
        R"([{"id":1,"title":"Hunden","timeline":[1,{"x":"}"}]},{"id":2,"title":"Katten"},)"
        R"({"id":3,"title":"Fisk","timeline":[1,2)";
    // Far deeper than Qt's JSON reader accepts, yet balanced, so the end of the surrounding record
    // can still be found.
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    struct Case {
        const char* name;
        QByteArray text;
        std::vector<int> ids;
    };
    // Depth between two records costs neither of them, while depth inside a record costs that
    // record alone. A list in object form gives up its complete members too: 4 is kept and the cut
    // 5 is not.
    const Case cases[] = {
        {"cut", list, {1, 2}},
        {"cut object form", R"({"a":{"id":4,"title":"x"},"b":{"id":5,)", {4}},
        {"garbage", "\xFF\xFE{{]]\"", {}},
        {"empty", "", {}},
        {"too deep between", R"([{"id":1,"title":"Hunden"},)" + deep + R"(,{"id":2}])", {1, 2}},
        {"too deep inside", R"([{"id":1,"t":)" + deep + R"(},{"id":2}])", {2}},
        {"records without a usable id", R"([{"id":-1},{"id":"a"},{"title":"t"},{"id":6}])", {6}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids(ProjectRecovery::salvage(c.text)), c.ids) << c.name;
}

TEST(ProjectRecoveryRulesTest, MendsTheListToNameEveryFolderOnce) {
    // Supplies the record for a folder that neither the list nor the known records describe;
    // reconcile adds the id and the timeline.
    const auto templ = [](int id) { return QJsonObject{{"title", "animation " + QString::number(id)}}; };
    // known holds earlier records that may describe a folder the list leaves out. recovered counts
    // the films added for such folders, not records that were merged or renumbered.
    struct Case {
        const char* name;
        const char* list;
        const char* known;
        std::vector<ProjectRecovery::Folder> folders;
        const char* expected;
        int recovered;
    };
    // In the known-order case the old timeline is 9, 3, 1 and the folder holds 1, 2, 3: 9 has no
    // file and drops out, 3 and 1 keep their order, and 2 follows. With a repeated id the first
    // record keeps its title and gains frame 3. In the last case folder 4 yields no film, but its
    // number still counts as taken, so the two unusable ids become 5 and 6; the bare 7 is no
    // record and is dropped.
    const Case cases[] = {
        {"in step",
         R"([{"id":1,"timeline":[2,1]}])",
         "[]",
         {{1, {1, 2}, true}},
         R"([{"id":1,"timeline":[2,1]}])",
         0},
        {"unlisted folder",
         R"([{"id":1,"timeline":[]}])",
         "[]",
         {{1, {}, true}, {2, {1, 3}, true}, {3, {}, false}},
         R"([{"id":1,"timeline":[]},{"id":2,"title":"animation 2","timeline":[1,3]}])",
         1},
        {"known order first, the rest by number",
         "[]",
         R"([{"id":2,"title":"Katten","fps":4,"timeline":[9,3,1]}])",
         {{2, {1, 2, 3}, true}},
         R"([{"id":2,"title":"Katten","fps":4,"timeline":[3,1,2]}])",
         1},
        {"repeated id",
         R"([{"id":1,"title":"A","timeline":[1,2]},{"id":1,"title":"B","timeline":[3,2]}])",
         "[]",
         {{1, {1, 2, 3}, true}},
         R"([{"id":1,"title":"A","timeline":[1,2,3]}])",
         0},
        {"ids out of range",
         R"([{"id":-2,"title":"N"},{"id":2147483647,"title":"H"},{"id":1},7])",
         "[]",
         {{1, {}, true}, {4, {}, false}},
         R"([{"id":5,"title":"N"},{"id":6,"title":"H"},{"id":1}])",
         0},
    };
    for (const Case& c : cases) {
        const ProjectRecovery::Result result =
            ProjectRecovery::reconcile(QJsonDocument::fromJson(c.list).array(),
                                       QJsonDocument::fromJson(c.known).array(), c.folders, templ);
        EXPECT_EQ(result.list, QJsonDocument::fromJson(c.expected).array())
            << c.name << ": " << QJsonDocument(result.list).toJson(QJsonDocument::Compact).constData();
        EXPECT_EQ(result.recovered, c.recovered) << c.name;
        // changed has to agree with a real comparison of the lists, whatever path the mending
        // took.
        EXPECT_EQ(result.changed, QJsonDocument::fromJson(c.list).array() != result.list) << c.name;
    }
}

// A damaged list beside its folders: two films on disk, project1 with six frames and a
// recording, project2 with three frames, and a list that names them wrongly or not at all.

namespace {

const QByteArray FILM1 = R"({"id":1,"fps":6,"title":"Hunden","bgtrackID":3,"timeline":[1,2,3,4,5,6]})";
// The order 3, 1, 2 differs from the order of the numbers, which shows whether this record was
// read or the film was rebuilt from its folder as 1, 2, 3.
const QByteArray FILM2 =
    R"({"id":2,"fps":4,"title":"Katten og den lange hale","bgtrackID":0,"timeline":[3,1,2]})";

// The id is swapped as text, so that a value such as 1e300 reaches the store exactly as spelled
// here.
QByteArray film2With(const QByteArray& id) {
    QByteArray text = FILM2;
    return text.replace("\"id\":2", "\"id\":" + id);
}

struct DamagedList {
    const char* name;
    QByteArray text;
    QString title1; // what film 1 is called afterwards
    // The frame order of film 2 afterwards: 3, 1, 2 where its own record could be read under its
    // own id, otherwise 1, 2, 3.
    std::vector<int> timeline2;
};

// GoogleTest finds this by the type's namespace and prints the name instead of the raw bytes of
// the case.
void PrintTo(const DamagedList& c, std::ostream* os) {
    *os << c.name;
}

// Built from FILM1 and FILM2 during static initialisation, so it must stand below them and above
// DAMAGED, which cuts it up.
const QByteArray WHOLE = "[" + FILM1 + "," + FILM2 + "]";

// WHOLE is 159 bytes, so its first 79 hold all of film 1 and only five characters of film 2. That
// is why the half list keeps the title Hunden but loses the order of film 2.
const DamagedList DAMAGED[] = {
    {"half", WHOLE.left(WHOLE.size() / 2), "Hunden", {1, 2, 3}},
    {"empty", "", "animation 1", {1, 2, 3}},
    {"garbage", "\x89PNG\r\n\x1a\n not a list at all", "animation 1", {1, 2, 3}},
    {"nested too deep",
     "[" + FILM1 + "," + QByteArray(5000, '[') + QByteArray(5000, ']') + "," + FILM2 + "]",
     "Hunden",
     {3, 1, 2}},
    {"film 2 left out", "[" + FILM1 + "]", "Hunden", {1, 2, 3}},
    {"duplicated id", "[" + FILM1 + "," + film2With("1") + "]", "Hunden", {1, 2, 3}},
    {"negative id", "[" + FILM1 + "," + film2With("-2") + "]", "Hunden", {1, 2, 3}},
    {"huge id", "[" + FILM1 + "," + film2With("2147483647") + "]", "Hunden", {1, 2, 3}},
    {"id beyond any integer", "[" + FILM1 + "," + film2With("1e300") + "]", "Hunden", {1, 2, 3}},
};

// Also the fixture of the plain TEST_F cases below, which must not call GetParam: there is a
// parameter only in the TEST_P runs.
class DamagedListTest : public ModelFixture, public ::testing::WithParamInterface<DamagedList> {
protected:
    void writeFilm(int projectId, int frames) {
        std::vector<int> imageIds;
        for (int id = 1; id <= frames; ++id)
            imageIds.push_back(id);
        writeFrames(projectId, imageIds, QSize(ProjectStore::THMB_WIDTH, ProjectStore::THMB_HEIGHT));
    }
    // The files in each project folder.
    std::map<QString, QStringList> folders() {
        // The filter takes directories only, so the list file and any copy set aside do not enter
        // the comparison.
        std::map<QString, QStringList> content;
        for (const QString& name : QDir(dir).entryList({"project*"}, QDir::Dirs))
            content[name] = QDir(dir + "/" + name).entryList(QDir::Files, QDir::Name);
        return content;
    }
    // A film that is not listed gives an empty object, whose title, rate and timeline then fail
    // the caller's expectations.
    QJsonObject listed(int projectId) {
        for (const QJsonValue& v : store->getProjects())
            if (v.toObject().value("id").toInt() == projectId) return v.toObject();
        return {};
    }
};

} // namespace

TEST_P(DamagedListTest, NoFilmIsLostAndANewFilmGetsAFolderOfItsOwn) {
    const DamagedList& c = GetParam();
    writeFilm(1, 6);
    put("project1/audiorecording.wav", "RIFF recording");
    writeFilm(2, 3);
    put("projects.json", c.text);
    const auto before = folders();
    // The spy must be attached before start(), since the store reads and mends the list there.
    QSignalSpy recovered(store.get(), &ProjectStore::filmsRecovered);
    start();

    EXPECT_EQ(recovered.count(), 1);
    EXPECT_GT(store->recoveredFilms(), 0);
    const QJsonObject film1 = listed(1);
    EXPECT_EQ(ints(film1.value("timeline").toArray()), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(film1.value("title").toString(), c.title1);
    EXPECT_EQ(ints(listed(2).value("timeline").toArray()), c.timeline2);
    // insert reports false for an id already seen, so one check covers both range and repetition.
    std::set<int> seen;
    for (int id : ids(store->getProjects()))
        EXPECT_TRUE(id > 0 && seen.insert(id).second) << id;

    // The new id may not exceed the number of films. With the negative id, film 2's misnumbered
    // record moves to 3 and folder 2 gets a record of its own; the new film is then 4 in a list of
    // four.
    const int fresh = store->createNewProject();
    EXPECT_GT(fresh, 2);
    EXPECT_LE(fresh, int(store->getProjects().size())); // ids stay small: no absurd folder names
    EXPECT_EQ(folders(), before);

    // The mended list is stored: the next start tells nothing again and lists the same films.
    const QJsonArray films = store->getProjects();
    // restart() replaces the store, so the second spy can be made only after it, and still before
    // start().
    restart();
    QSignalSpy again(store.get(), &ProjectStore::filmsRecovered);
    start();
    EXPECT_EQ(again.count(), 0);
    EXPECT_EQ(store->getProjects(), films);
    EXPECT_EQ(folders(), before);
}

INSTANTIATE_TEST_SUITE_P(Lists, DamagedListTest, ::testing::ValuesIn(DAMAGED));

// The comparison is byte for byte. QJsonDocument would write the keys sorted, so even a rewrite
// with the same content would show.
TEST_F(DamagedListTest, AListInStepWithItsFoldersIsLeftAsItIs) {
    writeFilm(1, 2);
    const QByteArray list = R"([{"id":1,"fps":12,"title":"Et","bgtrackID":0,"timeline":[2,1]}])";
    put("projects.json", list);
    QSignalSpy recovered(store.get(), &ProjectStore::filmsRecovered);
    start();
    EXPECT_EQ(recovered.count(), 0);
    EXPECT_EQ(stored("projects.json"), list);
    EXPECT_EQ(store->recoveredFilms(), 0);
}

// One film's record holds a value nested deeper than the JSON reader goes, so the list as a whole
// cannot be read: the list is kept aside as it is, the films around that record keep their
// titles, rates and frame order, and only that film is rebuilt from its folder.
TEST_F(DamagedListTest, ARecordNestedTooDeepCostsOnlyItsOwnFilm) {
    writeFilm(1, 6);
    writeFilm(2, 3);
    writeFilm(3, 2);
    const QByteArray deep = QByteArray(5000, '[') + QByteArray(5000, ']');
    // The readable part gives the order 2, 1 and a title of its own, so the rebuilt film, with 1,
    // 2 and the default title, cannot be mistaken for a read one.
    const QByteArray film3 =
        R"({"id":3,"fps":2,"title":"Tre","bgtrackID":0,"timeline":[2,1],"pose":)" + deep + "}";
    // The deep record stands once between the others and once before them, so the films after it
    // must be found in both positions.
    for (const QByteArray& text :
         {"[" + FILM1 + "," + film3 + "," + FILM2 + "]", "[" + film3 + "," + FILM2 + "," + FILM1 + "]"}) {
        // Ends the previous store first, so that none of its writes can land on the damaged list
        // put next; the new store reads that list in start().
        restart();
        put("projects.json", text);
        start();
        const QString aside = store->setAsideFile();
        ASSERT_TRUE(aside.startsWith("projects-unreadable-")) << aside.toStdString();
        EXPECT_EQ(stored(aside), text);
        ASSERT_EQ(store->getProjects().size(), 3);
        EXPECT_EQ(listed(1).value("title").toString(), "Hunden");
        EXPECT_EQ(listed(1).value("fps").toInt(), 6);
        EXPECT_EQ(ints(listed(1).value("timeline").toArray()), (std::vector<int>{1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(listed(2).value("title").toString(), "Katten og den lange hale");
        EXPECT_EQ(listed(2).value("fps").toInt(), 4);
        EXPECT_EQ(ints(listed(2).value("timeline").toArray()), (std::vector<int>{3, 1, 2}));
        // Nothing of the deep record can be read: its frames in their numbers' order.
        EXPECT_EQ(listed(3).value("title").toString(), "animation 3");
        EXPECT_EQ(ints(listed(3).value("timeline").toArray()), (std::vector<int>{1, 2}));
    }
}
