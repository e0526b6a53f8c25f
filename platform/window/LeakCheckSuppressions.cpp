// Under the address sanitizer's leak check (the asan build), the X11 client
// library, Mesa's GL driver with its LLVM compiler and SDL keep a few
// allocations for the life of the process by design. These are theirs, not
// ours; the leak check is told to ignore them. Without the sanitizer the
// function is never called.

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libX11.so\n"
           "leak:libxcb.so\n"
           "leak:libGLX_mesa.so\n"
           "leak:libGLdispatch.so\n"
           "leak:libgallium\n"
           "leak:swrast_dri.so\n"
           "leak:libLLVM\n"
           "leak:libSDL2\n"
           "leak:libdbus\n"
           "leak:libepoxy\n";
}
