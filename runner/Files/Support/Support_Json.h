// Support_Json: a map with its nested maps and lists as JSON text, and JSON text as new maps
// and lists. The text is printed here in the engine's own form; json-c only parses.
#pragma once
#include "Files/Code/Code_Value.h"

#include <cstdint>
#include <string>

class CInstance;
class CDS_Map;

// The JSON text of a map (members in the map's order; marked values as nested objects and
// arrays; a structure already being written, or nested deeper than the writer goes, as null).
std::string Json_EncodeMap(const CDS_Map* map);
// The id of a new map made from a JSON text with the wrapping rules of json_decode, or -1.
int32_t Json_DecodeText(const char* text);

// json_encode (1: map id) -> string; json_decode (1: text or real) -> map id or -1. Registered
// with the file family.
void F_JsonEncode(ScriptValue* result, CInstance* self, CInstance* other, int32_t argumentCount,
                  ScriptValue* arguments);
void F_JsonDecode(ScriptValue* result, CInstance* self, CInstance* other, int32_t argumentCount,
                  ScriptValue* arguments);
