unit Arrays;

interface

procedure RunArrays;

implementation

procedure RunArrays;
begin
  WriteLn('Arrays');
end;

end.
