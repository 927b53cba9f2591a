#pragma once

#include "Markup.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

class TemplateValues;
using TemplateList = std::vector<TemplateValues>;

// One value a template puts in: text (always escaped), markup (put in as it is where the template
// says markup), a yes/no for a section, or the rows a section repeats.
class TemplateValue {
public:
    TemplateValue(std::string text) : value_(std::move(text)) {}
    TemplateValue(const char* text) : value_(std::string(text)) {}
    TemplateValue(Markup markup) : value_(std::move(markup)) {}
    TemplateValue(bool yes) : value_(yes) {}
    TemplateValue(int number) : value_(std::to_string(number)) {}
    TemplateValue(long number) : value_(std::to_string(number)) {}
    TemplateValue(long long number) : value_(std::to_string(number)) {}
    TemplateValue(unsigned long number) : value_(std::to_string(number)) {}
    TemplateValue(TemplateList rows);

    const std::string* text() const { return std::get_if<std::string>(&value_); }
    const Markup* markup() const { return std::get_if<Markup>(&value_); }
    const TemplateList* rows() const { return std::get_if<TemplateList>(&value_); }
    // Whether a section over this value is shown (once, or once a row).
    bool shown() const;

private:
    std::variant<std::string, Markup, bool, TemplateList> value_;
};

// The values of one template, or of one row of a section, by name.
class TemplateValues {
public:
    TemplateValues() = default;
    TemplateValues(std::initializer_list<std::pair<const std::string, TemplateValue>> values)
        : values_(values) {}

    TemplateValues& set(const std::string& name, TemplateValue value) {
        values_.insert_or_assign(name, std::move(value));
        return *this;
    }
    const TemplateValue* find(const std::string& name) const {
        auto found = values_.find(name);
        return found == values_.end() ? nullptr : &found->second;
    }

private:
    std::map<std::string, TemplateValue, std::less<>> values_;
};

inline TemplateValue::TemplateValue(TemplateList rows) : value_(std::move(rows)) {}
