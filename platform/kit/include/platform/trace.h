// The program's trace sink.
#pragma once

// Takes a trace text; silent unless TORVAN_TRACE=1 is set, then the text goes to standard error.
void trace(const char* text);
