#pragma once

// A script that traces every mouse message it receives as "name.Message".
inline const char* MouseReceiverSource()
{
    return R"(
using TovakEngine;
public class Receiver : MonoBehaviour
{
    void OnMouseDown() { Trace.Add(name + ".Down"); }
    void OnMouseClick() { Trace.Add(name + ".Click"); }
    void OnMouseUp() { Trace.Add(name + ".Up"); }
    void OnMouseDrag() { Trace.Add(name + ".Drag"); }
    void OnMouseEnter() { Trace.Add(name + ".Enter"); }
    void OnMouseOver() { Trace.Add(name + ".Over"); }
    void OnMouseExit() { Trace.Add(name + ".Exit"); }
}
)";
}
