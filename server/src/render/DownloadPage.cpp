#include "DownloadPage.h"

std::string DownloadPage::escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string DownloadPage::page(const std::string& heading, const std::string& body) {
    return R"(<!DOCTYPE html>
<html lang="da"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>VIDORA – )" +
           escape(heading) + R"(</title>
<style>
body{margin:0;font-family:"DejaVu Sans",Arial,sans-serif;background:#1d2b3a;color:#fff;text-align:center}
main{max-width:1024px;margin:0 auto;padding:24px 16px}
h1{font-size:2em;margin:.3em 0}
video{width:100%;max-height:70vh;background:#000;border-radius:12px}
a.knap{display:inline-block;margin:20px 0;padding:18px 36px;font-size:1.4em;color:#1d2b3a;background:#ffd23f;
border-radius:40px;text-decoration:none;font-weight:bold}
p{font-size:1.15em;line-height:1.5}
</style></head><body><main>
<h1>)" + escape(heading) +
           "</h1>\n" + body + "\n</main></body></html>\n";
}

std::string DownloadPage::film(const std::string& title, const std::string& filmUrl,
                               const std::string& downloadUrl, int hoursLeft, int expiryHours) {
    std::string heading = title.empty() ? "Din film" : title;
    std::string body =
        "<video controls playsinline preload=\"metadata\" src=\"" + escape(filmUrl) +
        "\"></video>\n<p><a class=\"knap\" href=\"" + escape(downloadUrl) +
        "\" download>Hent filmen</a></p>\n"
        "<p>Tryk på afspil for at se filmen. Med „Hent filmen“ gemmer du den på din tablet eller "
        "computer, så du kan vise den og arbejde videre med den i et redigeringsprogram.</p>\n"
        "<p><strong>Filmen slettes automatisk efter " +
        std::to_string(expiryHours) + " timer</strong> (om ca. " + std::to_string(hoursLeft) +
        (hoursLeft == 1 ? " time" : " timer") + "). Hent den, hvis du vil beholde den.</p>";
    return page(heading, body);
}

std::string DownloadPage::missing() {
    return page("Filmen findes ikke",
                "<p>Filmen findes ikke længere. Film slettes automatisk efter 24 timer.</p>\n"
                "<p>Lav filmen igen i appen: Gem, del og eksporter → Del film.</p>");
}
