// The intro's music as a player plays it: no channel goes on sounding a looped note
// through a pattern in which it plays nothing (a phrase's last note is ended with it).
#include <gtest/gtest.h>
#include <xmp.h>

#include <set>
#include <string>

#include "tests/support/machine_fixture.h"

namespace {

TEST(SampleMusic, NoLoopedNoteSoundsThroughAPatternThatHasNoneOnItsChannel) {
  const std::string mod = kvtest::ReadFile(std::string(KV_BUILD_DIR) + "/issue-ix/ZELMORI.MOD");
  xmp_context ctx = xmp_create_context();
  ASSERT_EQ(xmp_load_module_from_memory(ctx, mod.data(), static_cast<long>(mod.size())), 0);
  xmp_module_info mi;
  xmp_get_module_info(ctx, &mi);
  const xmp_module& m = *mi.mod;
  // Which channels play a note in which pattern, and which instruments loop.
  auto plays = [&](int pattern, int channel) {
    const xmp_track& track = *m.xxt[m.xxp[pattern]->index[channel]];
    for (int row = 0; row < track.rows; ++row)
      if (track.event[row].note != 0) return true;
    return false;
  };
  auto loops = [&](int instrument) {  // 0-based, as the channel reports it
    if (instrument < 0 || instrument >= m.ins || m.xxi[instrument].nsm == 0) return false;
    return (m.xxs[m.xxi[instrument].sub[0].sid].flg & XMP_SAMPLE_LOOP) != 0;
  };
  ASSERT_EQ(xmp_start_player(ctx, 8000, 0), 0);
  xmp_frame_info fi;
  std::set<std::string> faults;
  // The whole order once and on into the second time round, where the loop comes back to
  // the start.
  for (int frames = 0; frames < 100000; ++frames) {
    ASSERT_EQ(xmp_play_frame(ctx), 0);
    xmp_get_frame_info(ctx, &fi);
    if (fi.loop_count >= 1 && fi.pos >= 2) break;
    for (int c = 0; c < m.chn; ++c) {
      const xmp_channel_info& ch = fi.channel_info[c];
      if (ch.volume == 0 || plays(fi.pattern, c) || !loops(ch.instrument)) continue;
      const std::string fault = "channel " + std::to_string(c + 1) + " sounds through pattern " +
                                std::to_string(fi.pattern) + " at order position " + std::to_string(fi.pos);
      faults.insert(fault);
    }
  }
  EXPECT_GE(fi.loop_count, 1) << "the order was played through";
  for (const std::string& f : faults) ADD_FAILURE() << f;
  xmp_end_player(ctx);
  xmp_release_module(ctx);
  xmp_free_context(ctx);
}

}  // namespace
