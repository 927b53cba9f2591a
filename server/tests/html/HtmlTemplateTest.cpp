// The template engine: what it escapes, what it takes as markup, and its sections.
#include "HtmlTemplate.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {
// The text holds all five characters that HTML needs escaped, the two angle brackets, the double
// quote, the ampersand and the apostrophe, so a rule lost for one of them shows up against
// kEscaped.
const std::string kHostile = "<b title=\"x\">Tom & 'Jerry'</b>";
const std::string kEscaped = "&lt;b title=&quot;x&quot;&gt;Tom &amp; &#39;Jerry&#39;&lt;/b&gt;";

// The template is parsed anew on each call, so a malformed source throws from here before anything
// is rendered.
std::string render(const std::string& source, const TemplateValues& values) {
    return HtmlTemplate(source).render(values).html();
}
} // namespace

TEST(HtmlTemplate, AValueIsEscapedWhereverItGoesUnlessTemplateAndValueBothSayMarkup) {
    struct Case {
        const char* source;
        TemplateValue value;
        std::string shown;
    };
    const Markup bold = Markup::trusted("<b>fed</b>");
    // Each row passes its value under the one name v. The last row asks for another name, and that
    // renders as nothing rather than as an error.
    for (const Case& c : std::vector<Case>{
             {"<p>{{=v}}</p>", kHostile, "<p>" + kEscaped + "</p>"},
             {"<a href=\"{{=v}}\">", kHostile, "<a href=\"" + kEscaped + "\">"},
             {"<p>{{&v}}</p>", kHostile, "<p>" + kEscaped + "</p>"},   // text in a markup slot
             {"<p>{{=v}}</p>", bold, "<p>&lt;b&gt;fed&lt;/b&gt;</p>"}, // markup in a text slot
             {"<p>{{&v}}</p>", bold, "<p><b>fed</b></p>"},
             {"<p>{{&v}}</p>", Markup::escaped(kHostile), "<p>" + kEscaped + "</p>"},
             {"<p>{{=v}}</p>", 42, "<p>42</p>"},
             {"<p>{{=missing}}</p>", kHostile, "<p></p>"},
         })
        EXPECT_EQ(render(c.source, {{"v", c.value}}), c.shown) << c.source;
}

TEST(HtmlTemplate, TextsOfTheTextFileAreEscapedToo) {
    // A name without a sign before it is looked up through the function given to the constructor,
    // which is why render() needs no values here.
    HtmlTemplate page("<h1>{{heading}}</h1>", [](const std::string& key) { return key + ": <&>"; });
    EXPECT_EQ(page.render().html(), "<h1>heading: &lt;&amp;&gt;</h1>");
}

TEST(HtmlTemplate, SectionsRepeatRowsShowYesesAndInvertedSectionsShowTheRest) {
    const std::string source = "<ul>{{#films}}<li>{{=title}} {{=by}}{{#new}}!{{/new}}</li>{{/films}}"
                               "{{^films}}<li>ingen</li>{{/films}}</ul>";
    // The first film has no "by", so it takes "alle" from outside the section. The second brings
    // its own, and its missing "new" counts as no, so it gets no exclamation mark.
    TemplateList films{{{"title", "A<"}, {"new", true}}, {{"title", "B"}, {"by", "Ida"}}};
    EXPECT_EQ(render(source, {{"films", films}, {"by", "alle"}}),
              "<ul><li>A&lt; alle!</li><li>B Ida</li></ul>")
        << "a row's name first, then the name outside the section";
    EXPECT_EQ(render(source, {{"films", TemplateList{}}}), "<ul><li>ingen</li></ul>");
    EXPECT_EQ(render(source, {}), "<ul><li>ingen</li></ul>");
    EXPECT_EQ(render("{{#v}}[{{=v}}]{{/v}}{{^v}}-{{/v}}", {{"v", ""}}), "-");
    // A text that is not empty opens its section once, and inside it the same name still gives the
    // text, escaped as elsewhere.
    EXPECT_EQ(render("{{#v}}[{{=v}}]{{/v}}{{^v}}-{{/v}}", {{"v", "x&"}}), "[x&amp;]");
}

TEST(HtmlTemplate, APageIsSplitAroundItsBodyForABodyKeptApart) {
    // The values are filled in on both sides of the body's slot, so the escaped t stands in each
    // half while the slot itself leaves no trace.
    auto [before, after] =
        HtmlTemplate("<main>{{=t}}{{&body}}</main>{{=t}}").renderAround({{"t", "<"}}, "body");
    EXPECT_EQ(before, "<main>&lt;");
    EXPECT_EQ(after, "</main>&lt;");
}

TEST(HtmlTemplate, AMalformedTemplateIsRefusedWhenItIsRead) {
    // In order: a tag left open, a section left open, one closed by another name, a close without
    // an opening, and two sections that cross. Construction alone must throw, with no render.
    for (const char* source :
         {"<p>{{=title</p>", "{{#a}}x", "{{#a}}x{{/b}}", "x{{/a}}", "{{#a}}{{#b}}{{/a}}{{/b}}"})
        EXPECT_THROW(HtmlTemplate{source}, std::runtime_error) << source;
}
