#pragma once

#include <string>
#include <string_view>

// File-path string functions with the semantics of Foundation's NSString path methods.
namespace corvanto::foundation {

// "/tmp/scratch.tiff" -> "scratch.tiff"; "/tmp/" -> "tmp"; "/" -> "/"; "" -> "".
std::string lastPathComponent(std::string_view path);

// "/tmp/scratch.tiff" -> "/tmp"; "/tmp/" -> "/"; "/" -> "/"; "scratch.tiff" -> "".
std::string stringByDeletingLastPathComponent(std::string_view path);

// The last component's text after its last dot; "" when there is none or the dot leads it.
std::string pathExtension(std::string_view path);

// Joins with exactly one slash: "/tmp" + "a" -> "/tmp/a"; "/tmp/" + "a" -> "/tmp/a".
std::string stringByAppendingPathComponent(std::string_view path, std::string_view component);

// A literal, case-sensitive suffix test; like NSString, an empty suffix matches nothing.
bool hasSuffix(std::string_view text, std::string_view suffix);

// The text with ASCII letters in lower case and every other byte as it is: how extensions and
// host names compare.
std::string lowercasedASCII(std::string_view text);

}  // namespace corvanto::foundation
