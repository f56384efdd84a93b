// writer.h - writes a HandlingSet as the text of a handling file.
//
// The text has '\n' line ends; the file on disk has CR LF (handlingFileBytes,
// writeHandlingBytes, and saveHandlingFile in storage/file_io.h). Every float
// is written with formatFixed, so the text is the same on every system.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "format.h"
#include "handling_records.h"

// The four sections and the trailer, '\n' line ends.
std::string handlingFileText(const HandlingSet& set);

// The same text with CR LF line ends, as the file on disk holds it: what
// toCrLf(handlingFileText(set)) gives, in one pass.
std::string handlingFileBytes(const HandlingSet& set);

// The text with every '\n' written as CR LF, as a text-mode stream writes it.
std::string toCrLf(std::string_view text);

// One value as the writer writes it ("1700.0", "R", "4021"), without what
// comes before it on the line; the identifier without its padding.
std::string columnText(const StandardColumn& column, const HandlingRecord& record);

// One data line as the writer writes it, without its line end: the same
// text a Save gives the record. For tools that rewrite a single line.
std::string standardLineText(const HandlingRecord& record);
std::string extraLineText(ExtraKind kind, const ExtraRecord& extra);

// Takes the bytes of a file a block at a time; false stops the writing.
using ByteSink = std::function<bool(std::string_view)>;

// The bytes of handlingFileBytes, given to `sink` in blocks of about 64 KB
// as they are made: no copy of the whole file is held. False when the sink
// refused a block (nothing more is given to it).
bool writeHandlingBytes(const HandlingSet& set, const ByteSink& sink);
