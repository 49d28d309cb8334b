#pragma once
// The bell a window rings when a button has nothing to act on. The toolkit's bell unless
// something else is installed (a test counts the rings instead).

#include <functional>

using kcBellFunction = std::function<void()>;

void RingBell();
// Empty puts the toolkit's bell back. The previous function is returned.
kcBellFunction SetBellFunction(kcBellFunction bell);
