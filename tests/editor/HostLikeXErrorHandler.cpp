// Inside a plug-in JUCE leaves X errors to the host, and every host installs a
// handler that reports them and carries on. The one that matters here is the
// BadWindow that arrives when a window closes while events naming it are still
// queued. This program is the host for the window tests, so it does the same
// rather than let Xlib's default handler end the process mid-run.

#include <X11/Xlib.h>

#include <cstdio>

namespace
{
int reportAndContinue (Display* display, XErrorEvent* event)
{
    char text[128] {};
    XGetErrorText (display, event->error_code, text, sizeof (text));
    std::fprintf (stderr, "X error ignored, as a host does: %s (request %d)\n", text, (int) event->request_code);
    return 0;
}

const bool installed = []
{
    XSetErrorHandler (reportAndContinue);
    return true;
}();
}
