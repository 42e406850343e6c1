// Placeholder until the board builder lands.
namespace veltra::testing {}
