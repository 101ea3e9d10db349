; An everyday instruction mix for measuring the processor: a pass over a 256-byte table with
; indexed loads and compares, a 16-bit running sum in the direct page, extended stores and
; read-modify-write, a subroutine call per element, and a conditional swap. It runs forever.
        cpu     6803
mix_org =       $1000
        * =     mix_org
        include mix_body.inc
