// The key list, laid out for a French AZERTY keyboard: the PC key, then the machine code in
// each modifier column. Right Ctrl plays the machine's "HERE IS" key (lower-case letters and
// graphic characters), left Ctrl gives the control codes $01-$1A.
#include "data/keys/key_list.h"

namespace {
constexpr uint8_t no = 0x00; // no code
} // namespace

// clang-format off
const KeyListEntry key_list[key_list_size] = {
    // PC key         none  Shift rCtrl Sh+rC lCtrl
    {'0',            {0x30,   no, 0xB0,   no,   no}}, // digit 0
    {'1',            {0x31, 0x21, 0xB1, 0xA1,   no}}, // digit 1
    {'2',            {0x32, 0x22, 0xB2, 0xA2,   no}}, // digit 2
    {'3',            {0x33, 0x23, 0xB3, 0xA3,   no}}, // digit 3
    {'4',            {0x34, 0x24, 0xB4, 0xA4,   no}}, // digit 4
    {'5',            {0x35, 0x25, 0xB5, 0xA5,   no}}, // digit 5
    {'6',            {0x36, 0x26, 0xB6, 0xA6,   no}}, // digit 6
    {'7',            {0x37, 0x27, 0xB7, 0xA7,   no}}, // digit 7
    {'8',            {0x38, 0x28, 0xB8, 0xA8,   no}}, // digit 8
    {'9',            {0x39, 0x29, 0xB9, 0xA9,   no}}, // digit 9
    {'A',            {0x41,   no, 0xC1,   no, 0x01}}, // letter A
    {'B',            {0x42,   no, 0xC2,   no, 0x02}}, // letter B
    {'C',            {0x43,   no, 0xC3,   no, 0x03}}, // letter C
    {'D',            {0x44,   no, 0xC4,   no, 0x04}}, // letter D
    {'E',            {0x45,   no, 0xC5,   no, 0x05}}, // letter E
    {'F',            {0x46,   no, 0xC6,   no, 0x06}}, // letter F
    {'G',            {0x47,   no, 0xC7,   no, 0x07}}, // letter G
    {'H',            {0x48,   no, 0xC8,   no, 0x08}}, // letter H
    {'I',            {0x49,   no, 0xC9,   no, 0x09}}, // letter I
    {'J',            {0x4A,   no, 0xCA,   no, 0x0A}}, // letter J
    {'K',            {0x4B, 0x5B, 0xCB, 0xDB, 0x0B}}, // letter K
    {'L',            {0x4C, 0x5C, 0xCC, 0xDC, 0x0C}}, // letter L
    {'M',            {0x4D, 0x5D, 0xCD, 0xDD, 0x0D}}, // letter M
    {'N',            {0x4E, 0x5E, 0xCE, 0xDE, 0x0E}}, // letter N
    {'O',            {0x4F, 0x5F, 0xCF, 0xDF, 0x0F}}, // letter O
    {'P',            {0x50, 0x40, 0xD0,   no, 0x10}}, // letter P
    {'Q',            {0x51,   no, 0xD1,   no, 0x11}}, // letter Q
    {'R',            {0x52,   no, 0xD2,   no, 0x12}}, // letter R
    {'S',            {0x53,   no, 0xD3,   no, 0x13}}, // letter S
    {'T',            {0x54,   no, 0xD4,   no, 0x14}}, // letter T
    {'U',            {0x55,   no, 0xD5,   no, 0x15}}, // letter U
    {'V',            {0x56,   no, 0xD6,   no, 0x16}}, // letter V
    {'W',            {0x57,   no, 0xD7,   no, 0x17}}, // letter W
    {'X',            {0x58,   no, 0xD8,   no, 0x18}}, // letter X
    {'Y',            {0x59,   no, 0xD9,   no, 0x19}}, // letter Y
    {'Z',            {0x5A,   no, 0xDA,   no, 0x1A}}, // letter Z
    {vk_space,       {0x20,   no, 0xA0, 0xC0,   no}}, // Space
    {vk_oem_plus,    {0x3D, 0x2B, 0xAD, 0xA1,   no}}, // = key
    {vk_oem_comma,   {0x2C, 0x3F, 0xAF, 0xBD,   no}}, // , key
    {vk_oem_period,  {0x3B, 0x2E, 0xAE, 0xBE,   no}}, // ; key
    {vk_oem_2,       {0x3A, 0x2F, 0xBA,   no,   no}}, // : key
    {vk_oem_5,       {0x2A, 0x2D, 0xBB,   no,   no}}, // * key
    {vk_oem_102,     {0x3C, 0x3E, 0xAC, 0xBC,   no}}, // < key
    {vk_left,        {0x08, 0x08, 0x08, 0x08, 0x08}}, // Left arrow
    {vk_up,          {0x0B, 0x0B, 0x0B, 0x0B, 0x0B}}, // Up arrow
    {vk_right,       {0x09, 0x09, 0x09, 0x09, 0x09}}, // Right arrow
    {vk_down,        {0x0A, 0x0A, 0x0A, 0x0A, 0x0A}}, // Down arrow
    {vk_escape,      {0x1B, 0x1B, 0x1B, 0x1B, 0x1B}}, // Esc
    {vk_back,        {0x08, 0x08, 0x08, 0x08, 0x08}}, // Backspace
    {vk_return,      {0x0D, 0x0D, 0x0D, 0x0D, 0x0D}}, // Enter
};
// clang-format on
