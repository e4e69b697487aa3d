// The database the tests of the database-wide commands start from: two traincars of the
// local user 12, the first with a keyword of its config, as the daemon's script seeds them.
#pragma once

namespace e2e {

inline const char kTwoWagonsSeed[] = R"(localuser
{
  user 12
  next 100
}
assets
{
  0
  {
    config
    {
      kuid <kuid:12:1>
      kind "traincar"
      username "Hopper"
      category-keyword "old"
    }
  }
  1
  {
    config
    {
      kuid <kuid:12:2>
      kind "traincar"
      username "Tender"
    }
  }
}
)";

} // namespace e2e
