// The sources' handler table and hooks. A new source is its file, its registry row and its row
// here (the whole recipe: sources/README.md).
#include "sources/sources.h"

#include <initializer_list>

#include "core/hooks.h"
#include "sources/picture/alfapic.h"
#include "sources/plain/banner.h"
#include "sources/plain/black.h"
#include "sources/datavis/btcriver.h"
#include "sources/video/capture.h"
#include "sources/plain/copper.h"
#include "sources/crypto/crypto.h"
#include "sources/aviplay/aviplay.h"
#include "sources/scenes3d/extra3d.h"
#include "sources/picture/genetron.h"
#include "sources/scenes3d/gridconnect.h"
#include "sources/scenes3d/izocube.h"
#include "sources/jscode/jscode.h"
#include "sources/picture/lumatron.h"
#include "sources/model3d/mk3d.h"
#include "sources/picture/mkschm.h"
#include "sources/msdos/msdos.h"
#include "sources/picture/mtadist.h"
#include "sources/pins/nadrel/nadrel.h"
#include "sources/orvek/orvek.h"
#include "sources/datavis/particles/particles.h"
#include "sources/model3d/spectrum.h"
#include "sources/video/strings.h"
#include "sources/picture/noise.h"
#include "sources/datavis/oltrena.h"
#include "sources/picture/picblock.h"
#include "sources/picture/picblur.h"
#include "sources/picture/picliner.h"
#include "sources/picture/picmaze.h"
#include "sources/picture/picplasma.h"
#include "sources/picture/picslicer.h"
#include "sources/picture/picwave.h"
#include "sources/datavis/poemviz.h"
#include "sources/picture/rotozoom.h"
#include "sources/pins/scratch.h"
#include "sources/picture/shifter.h"
#include "sources/plain/slider.h"
#include "sources/plain/quimbo.h"
#include "sources/picture/render.h"
#include "sources/picture/source.h"
#include "sources/plain/typer.h"
#include "sources/oldschool/curves.h"
#include "sources/oldschool/k77intro.h"
#include "sources/oldschool/k77/k77.h"
#include "sources/oldschool/plasma.h"
#include "sources/oldschool/trombel.h"
#include "sources/datavis/logoshow/ulmologo.h"
#include "sources/video/vectvid.h"
#include "sources/video/geoplay.h"
#include "sources/scenes3d/vodrin/vodrin.h"

namespace {
// One row per built source, in any order: {its registry row, its handler}.
constexpr std::initializer_list<ModuleHandler> handlers = {
    {MODULE_ROW_MK3D, mk3d_source},
    {MODULE_ROW_ORVEK, orvek_source},
    {MODULE_ROW_SPECTRUM, spectrum_source},
    {MODULE_ROW_NOISE, noise_source},
    {MODULE_ROW_PICLINER, picliner_source},
    {MODULE_ROW_PICPLASMA, picplasma_source},
    {MODULE_ROW_PICWAVE, picwave_source},
    {MODULE_ROW_PICMAZE, picmaze_source},
    {MODULE_ROW_PICBLOCK, picblock_source},
    {MODULE_ROW_PICBLUR, picblur_source},
    {MODULE_ROW_QUIMBO, quimbo_source},
    {MODULE_ROW_PICSLICER, picslicer_source},
    {MODULE_ROW_MTADIST, mtadist_source},
    {MODULE_ROW_SHIFTER, shifter_source},
    {MODULE_ROW_MKSCHM, mkschm_source},
    {MODULE_ROW_ROTOZOOM, rotozoom_source},
    {MODULE_ROW_SOURCE, source_source},
    {MODULE_ROW_RENDER, render_source},
    {MODULE_ROW_GENETRON, genetron_source},
    {MODULE_ROW_LUMATRON, lumatron_source},
    {MODULE_ROW_ALFAPIC, alfapic_source},
    {MODULE_ROW_AVIPLAY, aviplay_source},
    {MODULE_ROW_COPPER, copper_source},
    {MODULE_ROW_CAPTURE, capture_source},
    {MODULE_ROW_BLACK, black_source},
    {MODULE_ROW_TYPER, typer_source},
    {MODULE_ROW_BANNER, banner_source},
    {MODULE_ROW_SLIDER, slider_source},
    {MODULE_ROW_EXTRA3D, extra3d_source},
    {MODULE_ROW_GRIDCONNECT, gridconnect_source},
    {MODULE_ROW_NADREL, nadrel_source},
    {MODULE_ROW_VODRIN, vodrin_source},
    {MODULE_ROW_IZOCUBE, izocube_source},
    {MODULE_ROW_ULMOLOGO, ulmologo_source},
    {MODULE_ROW_VECTVID, vectvid_source},
    {MODULE_ROW_GEOPLAY, geoplay_source},
    {MODULE_ROW_BTCRIVER, btcriver_source},
    {MODULE_ROW_SCRATCH, scratch_source},
    {MODULE_ROW_PARTICLES, particles_source},
    {MODULE_ROW_POEMVIZ, poemviz_source},
    {MODULE_ROW_OLTRENA, oltrena_source},
    {MODULE_ROW_STRINGS, strings_source},
    {MODULE_ROW_PLASMA, plasma_source},
    {MODULE_ROW_CURVES, curves_source},
    {MODULE_ROW_TROMBEL, trombel_source},
    {MODULE_ROW_K77INTRO, k77intro_source},
    {MODULE_ROW_K77, k77_source},
    {MODULE_ROW_MSDOS, msdos_source},
    {MODULE_ROW_CRYPTO, crypto_source},
    {MODULE_ROW_JSCODE, jscode_source},
};
}  // namespace

// Joins the sources to the engine in one place. A constant table pairs registry rows with handler
// functions, and sources_install_hooks hands that table to the registry and fills the engine's
// hooks for capture and msdos. From then on a message for a source goes through its row to its
// handler, with a ModuleCall that carries the arguments and results. The span returned here owns
// nothing: it points at the array behind a namespace-scope list, which lives as long as the
// program, so a caller may keep it. A list local to this function would leave the span dangling.
std::span<const ModuleHandler> sources_handlers() { return {handlers.begin(), handlers.size()}; }

// Works by plain assignment, so a repeated call writes the same functions again. It starts no
// device and loads no source; it only makes them reachable.
void sources_install_hooks() {
    // Passes the same span that sources_handlers gives to any other caller, so both see one table.
    // Each row names its own registry row, which is why the order of the table carries no meaning.
    module_handlers_install(sources_handlers());
    // May be in place before the capture source is loaded: the receiver returns at once until
    // feed_ready is set and user_count is above zero, so an early frame touches no ring memory.
    engine_hooks.sources.capture_frame_receiver = capture_frame_receiver;
    engine_hooks.sources.msdos_active = msdos_capturing;
    // The wrapper captures nothing, so it needs no object kept alive behind the hook. It fixes the
    // hook's four byte arguments in this order, character, s, ctrl, alt, and drops whatever
    // msdos_key_input may return.
    engine_hooks.sources.msdos_key_input = [](uint8_t c, uint8_t s, uint8_t ctrl, uint8_t alt) { msdos_key_input(c, s, ctrl, alt); };
}
