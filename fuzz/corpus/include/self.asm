 ORG 8000H
 REPEAT 3
 IF 1
 INCLUDE "@/main.asm"
 INCLUDE "@/./main.asm"
 ENDIF
 ENDR
 INCLUDE "@/main_again.asm"
 INCLUDE "@/self.asm"
 INCLUDE "@/loop1.asm"
