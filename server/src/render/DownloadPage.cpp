/*
 * Builds whole HTML pages from two templates: an outer frame with the styles and heading, and a
 * body for a finished film. film() fills the body first and hands the resulting markup to page(),
 * which sets it in the frame; missing() passes fixed markup the same way. The templates hold no
 * request data, so all calls share them.
 */
#include "DownloadPage.h"

#include "HtmlTemplate.h"

namespace {
// Built at the first call and kept; C++ runs the initialisation once even when several threads
// arrive together.
const HtmlTemplate& frame() {
    static const HtmlTemplate page(R"(<!DOCTYPE html>
<html lang="da"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>VIDORA – {{=heading}}</title>
<style>
body{margin:0;font-family:"DejaVu Sans",Arial,sans-serif;background:#1d2b3a;color:#fff;text-align:center}
main{max-width:1024px;margin:0 auto;padding:24px 16px}
h1{font-size:2em;margin:.3em 0}
video{width:100%;max-height:70vh;background:#000;border-radius:12px}
a.knap{display:inline-block;margin:20px 0;padding:18px 36px;font-size:1.4em;color:#1d2b3a;background:#ffd23f;
border-radius:40px;text-decoration:none;font-weight:bold}
p{font-size:1.15em;line-height:1.5}
</style></head><body><main>
<h1>{{=heading}}</h1>
{{&body}}
</main></body></html>
)");
    return page;
}

const HtmlTemplate& filmBody() {
    static const HtmlTemplate body(
        R"(<video controls playsinline preload="metadata" src="{{=film}}"></video>
<p><a class="knap" href="{{=download}}" download>Hent filmen</a></p>
<p>Tryk på afspil for at se filmen. Med „Hent filmen“ gemmer du den på din tablet eller computer, så du kan vise den og arbejde videre med den i et redigeringsprogram.</p>
<p><strong>Filmen slettes automatisk efter {{=expiry}} timer</strong> (om ca. {{=left}} {{#one}}time{{/one}}{{^one}}timer{{/one}}). Hent den, hvis du vil beholde den.</p>)");
    return body;
}
} // namespace

// The heading fills both the title and the h1. The body goes in as Markup, so it has to be
// finished HTML.
std::string DownloadPage::page(const std::string& heading, const Markup& body) {
    return frame().render({{"heading", heading}, {"body", body}}).html();
}

// An empty title becomes "Din film". The "one" flag picks the Danish singular: 1 hour left gives
// "1 time", 5 give "5 timer".
std::string DownloadPage::film(const std::string& title, const std::string& filmUrl,
                               const std::string& downloadUrl, int hoursLeft, int expiryHours) {
    return page(title.empty() ? "Din film" : title, filmBody().render({{"film", filmUrl},
                                                                       {"download", downloadUrl},
                                                                       {"expiry", expiryHours},
                                                                       {"left", hoursLeft},
                                                                       {"one", hoursLeft == 1}}));
}

std::string DownloadPage::missing() {
    return page("Filmen findes ikke",
                Markup::trusted("<p>Filmen findes ikke længere. Film slettes automatisk efter 24 timer.</p>\n"
                                "<p>Lav filmen igen i appen: Gem, del og eksporter → Del film.</p>"));
}
