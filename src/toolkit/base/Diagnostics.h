#pragma once

#include <functional>
#include <string>
#include <string_view>

// The toolkit's one outlet for problems it finds and steps over: a layout attribute it does
// not know or cannot read, a picture that will not load, a window the display refused. None
// of them stops the toolkit, so they are reported rather than returned.
namespace DuiLib {

// Receives one line without the "toolkit: " prefix. Called under the sink's lock, so lines
// from several threads never interleave, and a handler must not report itself.
using DiagnosticsHandler = std::function<void(std::string_view line)>;

// Hands one line to the installed handler; with none installed it goes to standard error
// as "toolkit: <line>".
void ReportDiagnostic(std::string_view line);

// Installs a handler (an empty one restores standard error) and returns the one it replaced.
// Once this returns, the replaced handler is not running and will not be called again.
DiagnosticsHandler SetDiagnosticsHandler(DiagnosticsHandler handler);

// The two attribute problems every layout owner reports alike; `owner` names the element,
// for example "<Window>" or "<ComboUI name='lang'>".
void ReportBadValue(std::string_view owner, std::string_view name, std::string_view value);
void ReportUnknownAttribute(std::string_view owner, std::string_view name);

}  // namespace DuiLib
