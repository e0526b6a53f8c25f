// Keeps the graphics object library non-empty before the window exists.
namespace unhooked_gfx_placeholder {}
