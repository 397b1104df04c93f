// A game controller as the window host reads it: SDL's virtual joystick stands in for a real
// one, with SDL's own mapping of a virtual game controller, through the same drain as the
// keyboard and the mouse.
#include <SDL.h>
#include <gtest/gtest.h>

#include "host/display_window.h"

namespace {

TEST(GamepadInput, AControllerPluggedInIsReadIntoTheInput) {
    ASSERT_TRUE(openGamepads()) << SDL_GetError();
    EXPECT_FALSE(drainInput().pad.rawButton);
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* stick = SDL_JoystickOpen(index);
    ASSERT_NE(stick, nullptr) << SDL_GetError();
    drainInput();  // the controller is opened when its arrival is drained
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTY, -32768);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_RIGHTX, 16384);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickUpdate();

    const HostInput input = drainInput();
    EXPECT_EQ(input.pad.leftY, -1.0f);
    EXPECT_NEAR(input.pad.rightX, 0.5f, 0.001f);
    EXPECT_EQ(input.pad.rightTrigger, 1.0f);
    EXPECT_EQ(input.pad.leftX, 0.0f);
    EXPECT_TRUE(input.pad.rawButton);
    FlightInput flight;
    addGamepad(input.pad, &flight);
    EXPECT_EQ(flight.controls, (1u << FLY_FORWARD) | (1u << FLY_UP));
    EXPECT_EQ(flight.dragX, STICK_TURN_PIXELS / 2);

    SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(index);
    EXPECT_FALSE(drainInput().pad.rawButton) << "a controller unplugged is at rest";
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

}  // namespace
