 ORG 8000H
 INCLUDE "@/a.asm"
 INCLUDE "@//a.asm"
 INCLUDE "@/link.asm"
 INCLUDE "@/dirlink/sub/c.asm"
 INCBIN "@/data.bin"
 INCBIN "@/empty.bin"
 INCBIN "@/big.bin"
