unit Circle;

interface

procedure RunCircle;

implementation

procedure RunCircle;
begin
  WriteLn('Circle');
end;

end.
