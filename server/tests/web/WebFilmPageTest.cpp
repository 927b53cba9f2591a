// The web version's film page: the tutorial films of the studio's tips page with their guides,
// open to everyone, every picture, film and guide it links reachable.
#include "ServerProcess.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <regex>
#include <set>

namespace {
// Every value of attribute in the page, in order.
std::vector<std::string> attributes(const std::string& page, const std::string& attribute) {
    std::vector<std::string> found;
    std::regex pattern(" " + attribute + "=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), pattern); it != std::sregex_iterator();
         ++it)
        found.push_back((*it)[1].str());
    return found;
}
} // namespace

TEST(WebFilmPage, ListsTheTutorialFilmsByCategoryWithTheirGuides) {
    ServerProcess server;
    httplib::Client client("127.0.0.1", server.port());
    auto page = client.Get("/vidora/film");
    ASSERT_TRUE(page);
    ASSERT_EQ(page->status, 200);
    const std::string& html = page->body;
    std::size_t at = 0;
    // The three categories of the tips page, in order, each with its films.
    for (const char* text :
         {"Godt i gang", "Hvad er stop motion?", "Byg dit eget studie", "Tips &amp; Tricks",
          "Trick: Forsvind!", "Trick: Flyvetur", "Film-lege", "Leg: Pixilation", "Leg: Animationsstafet"}) {
        std::size_t next = html.find(text, at);
        ASSERT_NE(next, std::string::npos) << text << " after position " << at;
        at = next;
    }
    EXPECT_EQ(attributes(html, "poster").size(), 6u);
    struct Link {
        std::string attribute;
        std::string type;
        std::size_t count;
    };
    const Link links[] = {{"poster", "image/jpeg", 6}, {"src", "video/mp4", 6}, {"href", "text/html", 2}};
    for (const Link& link : links) {
        std::vector<std::string> found;
        for (const std::string& value : attributes(html, link.attribute))
            if (value.rfind("/vidora/static/", 0) != 0 && value != "/vidora") found.push_back(value);
        EXPECT_EQ(found.size(), link.count) << link.attribute;
        for (const std::string& target : found) {
            SCOPED_TRACE(link.attribute + "=" + target);
            ASSERT_EQ(target.rfind("/_filmbrowser/", 0), 0u) << "served by this server";
            auto reply = client.Get(target);
            ASSERT_TRUE(reply);
            EXPECT_EQ(reply->status, 200);
            EXPECT_EQ(reply->get_header_value("Content-Type").rfind(link.type, 0), 0u);
        }
    }
    // The two guides belong to the two film games.
    EXPECT_NE(html.find("/_filmbrowser/guides/pixilation.html"), std::string::npos);
    EXPECT_NE(html.find("/_filmbrowser/guides/stafet.html"), std::string::npos);
}
