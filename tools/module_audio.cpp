/*
 * Plays a tracker module from memory until it first loops and turns the sound into an Ogg Vorbis
 * stream held in a string. RenderModuleToOgg drives the player and passes each frame's samples to
 * an Encoder, used in the order Start, Write as often as needed, End. Inside it, samples become
 * blocks, blocks packets and packets pages, which AppendPages copies to the output.
 */
#include "tools/module_audio.h"

#include <vorbis/vorbisenc.h>
#include <xmp.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>

namespace tool {
namespace {

// 22050 Hz: above the rates the module's own samples were made at, and quick to encode.
constexpr int kRate = 22050;
constexpr float kQuality = 0.4f;
constexpr int kMaxSeconds = 15 * 60;    // a module that never ends is cut there

// Without flush, libogg holds packets back until a page is full enough; with it, a part-filled
// page comes out too. A page points into the stream's own buffers, so its bytes are copied before
// the next call.
void AppendPages(ogg_stream_state& stream, std::string& out, bool flush) {
  ogg_page page;
  while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
    out.append(reinterpret_cast<const char*>(page.header), static_cast<std::size_t>(page.header_len));
    out.append(reinterpret_cast<const char*>(page.body), static_cast<std::size_t>(page.body_len));
  }
}

struct Encoder {
  vorbis_info info;
  vorbis_comment comment;
  vorbis_dsp_state dsp;
  vorbis_block block;
  ogg_stream_state stream;
  // False until all five structures are set up; a failed Start clears info itself.
  bool ready = false;

  bool Start(std::string& out) {
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, 2, kRate, kQuality) != 0) {
      vorbis_info_clear(&info);
      return false;
    }
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "TITLE", "ZELMORI.MOD");
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_init(&stream, 0x4B56);  // any serial number
    ready = true;
    ogg_packet header, header_comment, header_code;
    vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &header_comment);
    ogg_stream_packetin(&stream, &header_code);
    // Flushing here makes the audio begin on a fresh page, as Vorbis in Ogg requires.
    AppendPages(stream, out, true);
    return true;
  }

  // Analyses what was written (0 frames: the end of the stream) into pages.
  void Drain(std::string& out) {
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        AppendPages(stream, out, false);
      }
    }
  }

  // frames must be above 0, since vorbis_analysis_wrote takes 0 as the end of the stream.
  // Interleaved samples are split into two channels and scaled to -1 up to just under 1: 16384
  // becomes 0.5.
  void Write(const std::int16_t* samples, int frames, std::string& out) {
    float** buffer = vorbis_analysis_buffer(&dsp, frames);
    for (int i = 0; i < frames; ++i) {
      buffer[0][i] = samples[i * 2] / 32768.0f;
      buffer[1][i] = samples[i * 2 + 1] / 32768.0f;
    }
    vorbis_analysis_wrote(&dsp, frames);
    Drain(out);
  }

  void End(std::string& out) {
    vorbis_analysis_wrote(&dsp, 0);
    Drain(out);
    AppendPages(stream, out, true);
  }

  ~Encoder() {
    if (!ready) return;
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
  }
};

}  // namespace

bool RenderModuleToOgg(const std::string& module, std::string& ogg, std::string& error) {
  ogg.clear();
  xmp_context ctx = xmp_create_context();
  if (ctx == nullptr) {
    error = "the module player could not start";
    return false;
  }
  if (xmp_load_module_from_memory(ctx, module.data(), static_cast<long>(module.size())) != 0) {
    xmp_free_context(ctx);
    error = "not a music module the player can load";
    return false;
  }
  bool ok = xmp_start_player(ctx, kRate, 0) == 0;
  Encoder encoder;
  if (ok) ok = encoder.Start(ogg);
  if (!ok) {
    error = "the music cannot be rendered";
  } else {
    std::uint64_t frames = 0;
    xmp_frame_info frame;
    while (xmp_play_frame(ctx) == 0) {
      xmp_get_frame_info(ctx, &frame);
      if (frame.loop_count > 0) break;  // played once through
      // buffer_size is in bytes, and a 16-bit stereo frame takes 4: 1764 bytes are 441 frames.
      encoder.Write(static_cast<const std::int16_t*>(frame.buffer), frame.buffer_size / 4, ogg);
      frames += static_cast<std::uint64_t>(frame.buffer_size / 4);
      // The limit is 22050 * 900 = 19845000 frames, tested after the write, so the last chunk may
      // run past it.
      if (frames > static_cast<std::uint64_t>(kRate) * kMaxSeconds) break;
    }
    encoder.End(ogg);
    xmp_end_player(ctx);
  }
  xmp_release_module(ctx);
  xmp_free_context(ctx);
  return ok;
}

}  // namespace tool
