#pragma once

class ShaderErrors;

// Whether a BindChannels pair (source channel, target channel) is allowed: the generic
// attributes take any source; the fixed targets only their own kind of data. A refused pair is
// reported as an error at line 0.
bool ValidateChannelBinding(int source, int target, ShaderErrors& errors);
