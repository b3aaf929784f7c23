/*
 * Builds the database exception from a result code, message and raising location; both shorter
 * constructors delegate to the full one, filling in fixed location values.
 */
#include "model/db/zdb_exception.h"

#include <utility>

ZdbException::ZdbException(int code, std::string message, std::string file, int line, std::string function)
    : message_(std::move(message)), code_(code), file_(std::move(file)), line_(line),
      function_(std::move(function))
{
}

ZdbException::ZdbException(int code, std::string message)
    : ZdbException(code, std::move(message), "zdbexcept", 38, "ZdbException::ZdbException")
{
}

ZdbException::ZdbException(std::string message)
    : ZdbException(0, std::move(message), "zdbexcept", 22, "ZdbException::ZdbException")
{
}
