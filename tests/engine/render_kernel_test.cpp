// Kiv::RenderKernel: the renderer the OS's options choose, the failure switch that makes a
// chosen renderer fail, and the refusal of a missing or unready OS.
#include "engine/render_kernel.h"

#include <gtest/gtest.h>

#include "engine/os.h"

namespace {

using Renderer = Kiv::RenderKernel::Renderer;

// The failure switch is static, so the fixture saves it before each test and puts it back
// afterwards to keep it from leaking into other tests.
class RenderKernelTest : public ::testing::Test {
  protected:
    void SetUp() override { previous_ = Kiv::RenderKernel::GetFailure(); }
    void TearDown() override { Kiv::RenderKernel::SetFailure(previous_); }

  private:
    std::string previous_;
};

// -NullRender overrides -render, no -render option picks OpenGL, and an unknown renderer fails.
// Failure names ignore case, and a named failure affects only that renderer, except "all", which
// also fails the null renderer.
TEST_F(RenderKernelTest, OptionsAndTheFailureSwitchDecide) {
    const struct {
        const char* options;
        const char* failure;
        Renderer renderer; // kNone: Init fails
    } cases[] = {
        {"-render=OpenGL -hidewindow -LogFile=/dev/null", "", Renderer::kOpenGL},
        {"-hidewindow", "", Renderer::kOpenGL},
        {"-render=directx9", "", Renderer::kDirectX9},
        {"-render=Glide", "", Renderer::kNone},
        {"-NullRender -LogStdOut", "", Renderer::kNull},
        {"-render=OpenGL -NullRender", "", Renderer::kNull},
        {"-render=OpenGL", "opengl", Renderer::kNone},
        {"-render=OpenGL -NullRender", "OpenGL", Renderer::kNull},
        {"-render=DirectX9", "opengl", Renderer::kDirectX9},
        {"-render=OpenGL", "all", Renderer::kNone},
        {"-NullRender", "ALL", Renderer::kNone},
    };
    for (const auto& c : cases) {
        Kiv::RenderKernel::SetFailure(c.failure);
        // Each case builds a new OS and kernel, so no renderer choice carries over from the
        // previous case.
        Kiv::OS os("KodrinUtil", c.options);
        ASSERT_TRUE(os.Init());
        Kiv::RenderKernel kernel(nullptr, 8.0f);
        EXPECT_EQ(kernel.Init(&os, 0), c.renderer != Renderer::kNone)
            << c.options << " / " << c.failure;
        EXPECT_EQ(kernel.GetRenderer(), c.renderer) << c.options << " / " << c.failure;
    }
}

TEST_F(RenderKernelTest, ARetryWithTheNullRendererAddedSucceeds) {
    Kiv::RenderKernel::SetFailure("opengl");
    Kiv::OS os("KodrinUtil", "-render=OpenGL -hidewindow");
    ASSERT_TRUE(os.Init());
    Kiv::RenderKernel kernel(nullptr, 8.0f);
    ASSERT_FALSE(kernel.Init(&os, 0));
    // Adding -NullRender to the same OS's options lets a second Init on the same kernel succeed
    // after the first one failed.
    os.GetOptions().ProcessRaw("-NullRender");
    EXPECT_TRUE(kernel.Init(&os, 0));
    EXPECT_EQ(kernel.GetRenderer(), Renderer::kNull);
    EXPECT_NE(kernel.GetSceneGraph(), nullptr); // a graph of its own when given none
    EXPECT_FLOAT_EQ(kernel.GetDetail(), 8.0f);
}

// Init refuses a null OS and an OS whose own Init has not run yet. The same kernel succeeds once
// the OS is initialised.
TEST_F(RenderKernelTest, NeedsAnInitialisedOS) {
    Kiv::RenderKernel::SetFailure("");
    Kiv::RenderKernel kernel(nullptr, 8.0f);
    EXPECT_FALSE(kernel.Init(nullptr, 0));
    Kiv::OS os("KodrinUtil", "-NullRender");
    EXPECT_FALSE(kernel.Init(&os, 0));
    ASSERT_TRUE(os.Init());
    EXPECT_TRUE(kernel.Init(&os, 0));
}

} // namespace
