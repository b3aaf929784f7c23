#pragma once
// A field a form refuses, with the message shown next to it; the forms name their fields by an enum.
#include <string>

template <class Field> struct FieldProblemOf {
    Field field;
    std::string message;

    bool operator==(const FieldProblemOf &) const = default;
};
