#pragma once
// JSON forms of generated content and text styles.

#include "vantrel_models/generator.hpp"
#include "vantrel_models/persist_read.hpp"

namespace vantrel_models {

// The style a text generator gets when a file gives none: size 90, white fill,
// line spacing 1.2, wrapping, centred both ways.
TextStyle file_default_text_style();

void write_json(persist::Writer& w, const Generator& g);
void write_json(persist::Writer& w, const TextStyle& s);
void write_json(persist::Writer& w, Shape s);
void write_json(persist::Writer& w, TextCase c);
void write_json(persist::Writer& w, TextAlignH a);
void write_json(persist::Writer& w, TextAlignV a);

void read_json(const persist::Value& v, Generator& out);
void read_json(const persist::Value& v, TextStyle& out);
void read_json(const persist::Value& v, Shape& out);
void read_json(const persist::Value& v, TextCase& out);
void read_json(const persist::Value& v, TextAlignH& out);
void read_json(const persist::Value& v, TextAlignV& out);

}  // namespace vantrel_models
