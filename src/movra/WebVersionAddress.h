#pragma once

#include <QString>

// Where the web version of the studio server lives: the server's base address + "/vidora".
// The language file names the web version of the public server; a studio configured with
// another server names that server's web version instead.
namespace WebVersionAddress {

// The address of the language file's texts.
inline constexpr const char* kPublic = "https://www.example.org/vidora";

// The web version of the server at serverBase (a trailing slash of the base is dropped).
QString of(const QString& serverBase);
// Its page of tutorial films with their guides.
QString filmPage(const QString& serverBase);
// The text with the public web version's address replaced by the one of serverBase.
QString inText(const QString& text, const QString& serverBase);

} // namespace WebVersionAddress
