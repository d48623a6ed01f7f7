unit Random;

interface

procedure RunRandom;

implementation

procedure RunRandom;
begin
  WriteLn('Random');
end;

end.
