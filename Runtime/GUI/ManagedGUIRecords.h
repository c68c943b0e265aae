#pragma once

#include <mono/metadata/object.h>

class GUIStyle;
class InputEvent;

// The managed GUI records the natives read and write: the Event's inline copy of an InputEvent
// and a GUIStyle's fields. Offsets come from the runtime, by the field names, checked once per
// class (that is, once per domain load) for order and type; a mismatch is logged once and the
// accessors then do nothing.

// The plain fields the clip stack reads and rewrites: type, mouse position and delta.
bool ReadManagedEventPlain(MonoObject* event, InputEvent& out);
void WriteManagedEventPosition(MonoObject* event, const InputEvent& in);

// Whole records, the command name included: the managed side keeps its own copy (new[]).
bool CopyInputEventToManaged(const InputEvent& in, MonoObject* event);
bool CopyManagedEventToInput(MonoObject* event, InputEvent& out);
// The managed copy's command name replaced by a copy of the other managed event's.
bool CopyManagedEvent(MonoObject* source, MonoObject* target);

// Whether the natives can read the style's record (a mismatch is logged once).
bool ManagedStyleLayoutMatches(MonoObject* style);
// The style's twin pointer; null for none or a record layout that does not match.
GUIStyle* ManagedStyleRecord(MonoObject* style);
void SetManagedStyleRecord(MonoObject* style, GUIStyle* record);
// Every field the twin takes, by name.
bool CopyManagedStyleToRecord(MonoObject* style, GUIStyle& record);

// Command-name texts the managed side owns.
char* DuplicateGUIText(const char* text);
void ReleaseGUIText(char* text);
