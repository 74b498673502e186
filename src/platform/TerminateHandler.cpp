// libstdc++'s default terminate handler writes the uncaught exception's type
// name to stderr, which a GUI program does not have, and brings the C++ name
// demangler along: a fifth of the program's code. The program's image defines
// the handler instead; it ends the program as the default one does once it has
// written the name.
#include <cstdlib>
#include <exception>

namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
